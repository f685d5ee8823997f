#include "harvest/csv_resume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "web/cp932.h"
#include "web/html_text.h"

namespace orvane {
namespace {

// Longer than any line the run writes; a longer tail is not one of its.
constexpr long long kLongestTail = 1 << 20;

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), error_(errno) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int Fd() const { return fd_; }
  int Error() const { return error_; }

 private:
  int fd_;
  int error_;
};

// Reads [at, at + size) of `fd`, or nothing when it cannot.
std::optional<std::string> ReadAt(int fd, long long at, long long size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  long long done = 0;
  while (done < size) {
    const ssize_t n =
        ::pread(fd, bytes.data() + done, static_cast<std::size_t>(size - done), at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += n;
  }
  return bytes;
}

// The quoted fields of `line`, as far as they go; `whole` tells whether the
// last one was closed. Nothing when the line is not quoted fields.
std::optional<std::vector<std::string>> QuotedFields(std::string_view line, bool& whole) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  whole = false;
  while (at < line.size()) {
    if (line[at] != '"') return std::nullopt;
    std::string field;
    bool closed = false;
    for (++at; at < line.size(); ++at) {
      if (line[at] != '"') {
        field.push_back(line[at]);
      } else if (at + 1 < line.size() && line[at + 1] == '"') {
        field.push_back('"');
        ++at;
      } else {
        closed = true;
        ++at;
        break;
      }
    }
    fields.push_back(std::move(field));
    if (!closed) return fields;
    if (at == line.size()) {
      whole = true;
      return fields;
    }
    if (line[at] != ',') return std::nullopt;
    ++at;
  }
  // Cut right after a comma: the next field has not begun.
  fields.emplace_back();
  return fields;
}

// The office as its line shows it: references decoded, control bytes as
// spaces.
std::string OfficeAsWritten(const std::string& office) {
  std::string text = DecodeCharacterReferences(office);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return text;
}

}  // namespace

std::string HeaderBytes(CsvEncoding encoding) {
  const std::string line = CsvHeaderLine() + "\r\n";
  return encoding == CsvEncoding::Utf8Bom ? "\xEF\xBB\xBF" + Cp932ToUtf8(line).text : line;
}

CsvScan ScanCsvFile(const std::filesystem::path& path, const CsvMark& mark, CsvEncoding encoding) {
  CsvScan scan;
  const ReadOnlyFile file(path);
  if (file.Fd() < 0) {
    // Before its header the run may not have made the file yet.
    const bool missing = file.Error() == ENOENT;
    scan.state =
        missing ? (mark.length < 0 ? CsvResume::Ok : CsvResume::Missing) : CsvResume::Unreadable;
    return scan;
  }
  struct stat st {};
  if (::fstat(file.Fd(), &st) != 0 || !S_ISREG(st.st_mode)) return scan;
  if (mark.length < 0) {
    // The header was on its way: the file holds a part of it at most.
    const std::string header = HeaderBytes(encoding);
    const auto bytes = st.st_size <= static_cast<off_t>(header.size())
                           ? ReadAt(file.Fd(), 0, st.st_size)
                           : std::optional<std::string>();
    scan.state = bytes && header.starts_with(*bytes) ? CsvResume::Ok : CsvResume::Changed;
    return scan;
  }
  if (st.st_size < mark.length) {
    scan.state = CsvResume::Shorter;
    return scan;
  }
  if (st.st_size - mark.length > kLongestTail) {
    scan.state = CsvResume::Changed;
    return scan;
  }
  unsigned long long hash = kEmptyHash;
  constexpr long long kChunk = 1 << 16;
  bool lastWasCr = false;
  for (long long at = 0; at < mark.length; at += kChunk) {
    const auto chunk = ReadAt(file.Fd(), at, std::min(kChunk, mark.length - at));
    if (!chunk) return scan;
    hash = HashBytes(hash, *chunk);
    for (std::size_t i = 0; i < chunk->size(); ++i) {
      if ((*chunk)[i] == '\n' && (i > 0 ? (*chunk)[i - 1] == '\r' : lastWasCr)) {
        scan.lineEnds.push_back(at + static_cast<long long>(i) + 1);
      }
    }
    lastWasCr = !chunk->empty() && chunk->back() == '\r';
  }
  if (hash != mark.hash) {
    scan.state = CsvResume::Changed;
    return scan;
  }
  const auto tail = ReadAt(file.Fd(), mark.length, st.st_size - mark.length);
  if (!tail) return scan;
  scan.tail = *tail;
  scan.state = CsvResume::Ok;
  return scan;
}

bool TailIsExpectedLine(std::string_view tail, CsvEncoding encoding,
                        const std::vector<ListedRow>& expected) {
  if (tail.empty()) return true;
  const std::size_t end = tail.find("\r\n");
  if (end != std::string_view::npos && end + 2 != tail.size()) return false;  // More than a line.
  const bool cut = end == std::string_view::npos;
  const std::string_view line = cut ? tail : tail.substr(0, end);
  bool closed = false;
  const auto fields = QuotedFields(line, closed);
  if (!fields || fields->empty()) return false;
  if (!cut && (fields->size() != kColumnCount || !closed)) return false;
  if (cut && fields->size() > kColumnCount) return false;
  const std::string& licence = fields->front();
  const bool licenceWhole = fields->size() > 1 || closed;
  for (const ListedRow& row : expected) {
    if (!(licenceWhole ? licence == row.licenceNo : row.licenceNo.starts_with(licence))) continue;
    if (cut) return true;
    // A whole line names the row's office too, in the file's encoding.
    std::string office = OfficeAsWritten(row.officeName);
    if (encoding == CsvEncoding::Utf8Bom) office = Cp932ToUtf8(office).text;
    if ((*fields)[9] == office) return true;
  }
  return false;
}

}  // namespace orvane
