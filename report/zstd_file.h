// Whole files to one zstd frame and back, streamed through small buffers
// so that a file of any size costs the same memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace orvane {

struct ZstdOutcome {
  std::string error;  // Empty when the whole file went through.
  std::uint64_t bytesIn = 0;
  std::uint64_t bytesOut = 0;
};

// Compresses the `size` bytes that `in` holds from its current offset
// into one frame written to `out`. The frame records the size and a
// checksum of the content, so that a damaged or cut frame never
// decompresses to something that reads as whole.
ZstdOutcome CompressStream(int in, std::uint64_t size, int out, int level);

// Decompresses the one frame `in` holds into `out`. An error when the frame
// is damaged or cut short, its checksum does not match, or anything
// follows it.
ZstdOutcome DecompressStream(int in, int out);

// The content size the frame at the start of `file` records; an error text
// when the file does not start with a frame that records one.
struct FrameSize {
  std::string error;
  std::uint64_t contentSize = 0;
};
FrameSize ReadFrameSize(const std::filesystem::path& file);

}  // namespace orvane
