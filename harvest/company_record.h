// One company as one line of the CSV file.
#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::size_t kColumnCount = 49;
inline constexpr std::size_t kFirstPermitColumn = 18;
inline constexpr std::size_t kPermitColumnCount = 29;
inline constexpr std::size_t kOfficePageUrlColumn = 47;
inline constexpr std::size_t kDetailPageUrlColumn = 48;

// 49 code page 932 texts in column order.
using CompanyRecord = std::array<std::string, kColumnCount>;

// The 49 quoted column names joined by commas, without a line end.
const std::string& CsvHeaderLine();

// One CSV line without its line end: every field quoted, a quote inside a
// field doubled, a control byte (CR, LF, TAB, ...) written as a space.
std::string FormatCompanyLine(const CompanyRecord& record);

enum class CsvEncoding {
  Cp932,    // The bytes as read, code page 932, no byte-order mark.
  Utf8Bom,  // The same text in UTF-8 after a byte-order mark.
};

// What a path names as a place for the CSV file. A regular file (or a path
// where one can be made), a character device such as /dev/null or a
// terminal, and whatever standard output is are usable. A FIFO would block
// the run in open() until a reader came, and a folder can hold no lines.
enum class CsvTarget { Usable, Folder, NotAFile };
CsvTarget CheckCsvTarget(const std::filesystem::path& path);

// A running hash of bytes (FNV-1a, 64 bits): the journal keeps it for the
// bytes of the file, to tell a file changed since from one left as it was.
inline constexpr unsigned long long kEmptyHash = 14695981039346656037ull;
unsigned long long HashBytes(unsigned long long hash, std::string_view bytes);

// Whether a file can be gone on with after `length` bytes that hashed to
// `hash` when they were written.
enum class CsvResume { Ok, Missing, Shorter, Changed, Unreadable };
CsvResume CheckCsvForResume(const std::filesystem::path& path, long long length,
                            unsigned long long hash);

// The CSV file of one run. Lines end in CR LF and reach the disk as they are
// written, so an interrupted run leaves only whole lines. A path that names
// standard output (/dev/stdout, or the file the shell redirected it to)
// writes there as it is, without emptying it first.
class CsvFile {
 public:
  CsvFile() = default;
  ~CsvFile();
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  // Creates or empties the file; false when it cannot be created or is no
  // usable target.
  bool Create(const std::filesystem::path& path, CsvEncoding encoding = CsvEncoding::Cp932);
  // Opens the file to go on after its first `length` bytes, which must hash
  // to `hash`; whatever follows them (a line written after the run's last
  // record of it) is cut off. False when the file is not that file.
  bool Reopen(const std::filesystem::path& path, CsvEncoding encoding, long long length,
              unsigned long long hash);
  bool IsOpen() const { return fd_ >= 0; }
  // The length of the file after this run's last whole line, and the hash
  // of its bytes (from where this run began).
  long long Length() const {
    return static_cast<long long>(start_) + static_cast<long long>(written_);
  }
  unsigned long long Hash() const { return hash_; }
  // Writes one line and its CR LF, through to the disk; false when the
  // write or the sync failed. Then the file keeps only its whole lines.
  bool WriteLine(std::string_view line);
  // Closes the file; false when the last bytes could not be written.
  bool Close();

 private:
  bool WriteBytes(std::string bytes);
  void TakeBackPartialLine();

  int fd_ = -1;
  CsvEncoding encoding_ = CsvEncoding::Cp932;
  bool regular_ = false;     // A regular file: it can be synced and cut back.
  off_t start_ = 0;          // Where this run's bytes begin in it.
  std::size_t written_ = 0;  // Bytes of whole lines written by this run.
  unsigned long long hash_ = kEmptyHash;
};

}  // namespace orvane
