// Reading a finished harvest file: the header line of the 49 quoted column
// names, then one line per company, every field quoted, a quote inside a
// field doubled, lines ended by CR LF (a bare LF is read the same). The text
// is code page 932 without a byte-order mark, or UTF-8 after one; the
// records come out in UTF-8 either way, so that files of both encodings
// compare field by field.
//
// Bad input stops the reading with an error that names the file and the
// line: nothing is guessed and no line is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "harvest/company_record.h"
#include "web/cp932.h"

namespace orvane {

struct QuotedField;

// The 49 fields of one line in column order, UTF-8.
using HarvestFields = std::array<std::string, kColumnCount>;

// The 49 column names of the header line, UTF-8.
const HarvestFields& ColumnNames();

struct HarvestLine {
  long long number = 0;      // In the file, counting the header as line 1.
  std::uint64_t offset = 0;  // Of the line's first byte in the file.
  std::uint32_t length = 0;  // Of the line with its line end.
  HarvestFields fields;
};

enum class HarvestFileFault {
  CannotOpen,      // The file cannot be opened (detail: the system's reason).
  ReadFailed,      // Reading failed (detail: the system's reason).
  Empty,           // No header line at all.
  BadHeader,       // The first line is not the header (field: first column that differs).
  Utf8WithoutBom,  // The header in UTF-8 but no byte-order mark before it.
  LineTooLong,     // A line longer than any harvest line can be.
  Unquoted,        // Field `field` does not start with a double quote.
  Unterminated,    // Field `field` has no closing double quote.
  StrayQuote,      // A double quote in field `field` is neither doubled nor its end.
  FieldCount,      // The line holds `field` fields instead of 49.
  InvalidBytes,    // Field `field` is not valid text in the file's encoding (detail: its name).
  Changed,         // The line is no longer what it was when the file was first read.
};

struct HarvestFileError {
  std::filesystem::path path;
  HarvestFileFault fault = HarvestFileFault::CannotOpen;
  long long line = 0;  // 0 when the fault is not in a line.
  int field = 0;       // 1-based field, or the number of fields (see the fault).
  std::string detail;  // See the fault.
};

enum class MessageLanguage { English, Japanese };

// "FILE, line N: what is wrong", in the front end's language.
std::string DescribeError(const HarvestFileError& error, MessageLanguage language);

// Streams the lines of one harvest file. Memory stays within one read
// buffer and the longest line, whatever the size of the file.
class HarvestFileReader {
 public:
  HarvestFileReader() = default;
  ~HarvestFileReader();
  HarvestFileReader(const HarvestFileReader&) = delete;
  HarvestFileReader& operator=(const HarvestFileReader&) = delete;

  // Opens the file and checks its header line; false on any fault.
  bool Open(const std::filesystem::path& path);
  // The next line after the header; false at the end of the file and on a
  // fault (then Failed() tells which).
  bool Next(HarvestLine& line);
  // The line that starts at `offset` and was numbered `number` when the
  // file was streamed, read again without disturbing Next().
  bool ReadAt(std::uint64_t offset, long long number, HarvestLine& line);

  bool Failed() const { return failed_; }
  const HarvestFileError& Error() const { return error_; }
  std::string ErrorText(MessageLanguage language) const { return DescribeError(error_, language); }
  // Known once Open() has succeeded.
  CsvEncoding Encoding() const { return encoding_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  bool Fail(HarvestFileFault fault, long long line, int field = 0, std::string detail = {});
  bool ReadLine(std::string_view& raw);
  bool CheckHeader(std::string_view raw);
  bool Decode(std::string_view raw, HarvestLine& line);
  bool FailAtField(const std::array<QuotedField, kColumnCount>& fields, long long number);

  int fd_ = -1;
  std::filesystem::path path_;
  CsvEncoding encoding_ = CsvEncoding::Cp932;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // Unread bytes are buffer_[begin_, end_).
  std::size_t end_ = 0;
  bool eof_ = false;
  std::uint64_t offset_ = 0;  // Of buffer_[begin_] in the file.
  long long number_ = 0;      // Of the last line read.
  std::uint64_t lineOffset_ = 0;
  std::uint32_t lineLength_ = 0;
  std::vector<char> lineCopy_;
  ConvertedText decoded_;  // The line in UTF-8 when it was code page 932.
  bool failed_ = false;
  HarvestFileError error_;
};

}  // namespace orvane
