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
inline constexpr std::size_t kOfficeColumn = 9;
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
// Whether `path` names the file standard output writes to.
bool IsStandardOutput(const std::filesystem::path& path);

// Appends `field` enclosed in quotes, a quote doubled. A control byte
// becomes a space, so that no field splits a line of the file.
void AppendQuotedField(std::string& line, std::string_view field);

// A running hash of bytes (FNV-1a, 64 bits): the journal keeps it for the
// bytes of the file, to tell a file changed since from one left as it was.
inline constexpr unsigned long long kEmptyHash = 14695981039346656037ull;
unsigned long long HashBytes(unsigned long long hash, std::string_view bytes);

}  // namespace orvane
