/*
 * Compresses a whole file into one zstd frame and decompresses such a frame back, through fixed
 * buffers and plain file descriptors. CompressStream pledges the content size and asks for a
 * checksum, so the frame records both; ReadFrameSize reads that size back from the frame header
 * without decompressing. DecompressStream accepts exactly one frame and rejects trailing bytes, an
 * empty input or a cut frame. Both loops count the bytes read and written, and return the counts
 * with the first error.
 */
#include "zstd_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace orvane {
namespace {

// Larger than zstd's suggested block, to keep the number of system calls
// low on files of hundreds of megabytes.
constexpr std::size_t kReadSize = 1 << 20;

// The largest frame header zstd writes.
constexpr std::size_t kFrameHeaderMax = 18;

// Deleters that let unique_ptr free the zstd contexts on every return path.
struct CctxFree {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DctxFree {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on error.
ssize_t ReadFull(int fd, char* data, std::size_t size) {
  // Loops over short reads, so a count below size means end of file; CompressStream relies on that
  // to spot its last chunk.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, data + done, size - done);
    // A read interrupted by a signal is retried rather than reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

bool WriteFull(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write of zero bytes gets EIO so that SystemError still has a reason to print.
      if (put == 0) errno = EIO;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

ZstdOutcome CompressStream(int in, std::uint64_t size, int out, int level) {
  ZstdOutcome outcome;
  const std::unique_ptr<ZSTD_CCtx, CctxFree> cctx(ZSTD_createCCtx());
  if (!cctx) return {"cannot make a zstd context", 0, 0};
  // The content-size flag is on by default, so with the pledged size the frame header records the
  // size that ReadFrameSize reads.
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setPledgedSrcSize(cctx.get(), size);

  std::vector<char> input(kReadSize);
  std::vector<char> output(ZSTD_CStreamOutSize());
  for (;;) {
    const ssize_t got = ReadFull(in, input.data(), input.size());
    if (got < 0) return {SystemError("cannot read the file"), outcome.bytesIn, outcome.bytesOut};
    outcome.bytesIn += static_cast<std::uint64_t>(got);
    // A short read marks the last chunk; a file that is an exact multiple of the read size ends
    // with an empty read, which still ends the frame.
    const bool last = static_cast<std::size_t>(got) < input.size();
    ZSTD_inBuffer from{input.data(), static_cast<std::size_t>(got), 0};
    // Middle chunks only feed the stream; the last one makes zstd finish the frame and write the
    // checksum.
    const ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
    for (;;) {
      ZSTD_outBuffer to{output.data(), output.size(), 0};
      const std::size_t left = ZSTD_compressStream2(cctx.get(), &to, &from, mode);
      // A file that changed size while it was read breaks the pledge.
      if (ZSTD_isError(left)) {
        outcome.error = std::string("zstd: ") + ZSTD_getErrorName(left);
        return outcome;
      }
      if (!WriteFull(out, output.data(), to.pos)) {
        outcome.error = SystemError("cannot write the compressed file");
        return outcome;
      }
      outcome.bytesOut += to.pos;
      // A middle chunk is done once zstd has taken all its input; the last is done only when zstd
      // reports nothing left to flush, which may take several output buffers.
      if (last ? left == 0 : from.pos == from.size) break;
    }
    // Any read, including an empty one, either loops again or ends the frame, so the function
    // always returns from within the loop.
    if (last) return outcome;
  }
}

ZstdOutcome DecompressStream(int in, int out) {
  ZstdOutcome outcome;
  const std::unique_ptr<ZSTD_DCtx, DctxFree> dctx(ZSTD_createDCtx());
  if (!dctx) return {"cannot make a zstd context", 0, 0};

  std::vector<char> input(ZSTD_DStreamInSize());
  std::vector<char> output(ZSTD_DStreamOutSize());
  // Starting nonzero makes an empty input report a cut-short file rather than success.
  std::size_t pending = 1;  // Nonzero until a frame has ended.
  for (;;) {
    const ssize_t got = ReadFull(in, input.data(), input.size());
    if (got < 0) return {SystemError("cannot read the compressed file"), outcome.bytesIn, 0};
    if (got == 0) break;
    outcome.bytesIn += static_cast<std::uint64_t>(got);
    // A later read that finds more bytes after a finished frame is refused, even when the frame
    // ended exactly at a chunk boundary.
    if (pending == 0) {
      outcome.error = "data follows the compressed frame";
      return outcome;
    }
    // zstd holds back a frame's last input byte until all of its output has
    // come out, so used-up input means written output.
    ZSTD_inBuffer from{input.data(), static_cast<std::size_t>(got), 0};
    while (from.pos < from.size) {
      ZSTD_outBuffer to{output.data(), output.size(), 0};
      // Zero means the frame is complete and all its output has been handed out.
      pending = ZSTD_decompressStream(dctx.get(), &to, &from);
      if (ZSTD_isError(pending)) {
        outcome.error = std::string("damaged compressed data: ") + ZSTD_getErrorName(pending);
        return outcome;
      }
      if (!WriteFull(out, output.data(), to.pos)) {
        outcome.error = SystemError("cannot write the file");
        return outcome;
      }
      outcome.bytesOut += to.pos;
      // The same check within one chunk: bytes left over after the frame has ended.
      if (pending == 0 && from.pos < from.size) {
        outcome.error = "data follows the compressed frame";
        return outcome;
      }
    }
  }
  // End of input in the middle of a frame.
  if (pending != 0) outcome.error = "the compressed file is cut short";
  return outcome;
}

FrameSize ReadFrameSize(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {SystemError("cannot open the compressed file"), 0};
  // Reads only as far as the largest frame header, fewer when the file is shorter.
  std::array<char, kFrameHeaderMax> header{};
  const ssize_t got = ReadFull(fd, header.data(), header.size());
  ::close(fd);
  if (got < 0) return {SystemError("cannot read the compressed file"), 0};
  const unsigned long long size =
      ZSTD_getFrameContentSize(header.data(), static_cast<std::size_t>(got));
  // Also the result when too few bytes were read to hold a whole header.
  if (size == ZSTD_CONTENTSIZE_ERROR) return {"no zstd frame", 0};
  // A frame written without a pledged size records none; CompressStream always pledges one.
  if (size == ZSTD_CONTENTSIZE_UNKNOWN) return {"the zstd frame records no size", 0};
  return {{}, size};
}

}  // namespace orvane
