/*
 * Reads harvest files one line at a time through a buffer that grows only for a long line, checks
 * the header, splits each line into its 49 quoted fields and turns code page 932 into UTF-8. Open
 * resets the reader, reads the first line and compares it with this program's own header in either
 * encoding. Next then streams lines through ReadLine and Decode, recording each line's number,
 * offset and length so that ReadAt can read the same line again with pread without moving the
 * stream. Every fault goes through Fail, which sets failed_ and keeps the error that DescribeError
 * turns into English or Japanese text.
 */
#include "harvest_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quoted_line.h"
#include "utf8_check.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// The first size of the read buffer; it doubles only when one unfinished line fills it.
constexpr std::size_t kBufferSize = 1 << 20;
// A harvest line is a few hundred bytes and at most a few thousand; a longer
// one is not a harvest line, and reading it whole would let one line take
// any amount of memory.
constexpr std::size_t kLongestLine = 1 << 20;

// The splitter's three quoting faults keep their meaning; every other split fault is reported as a
// wrong field count, with the split's field as that count.
HarvestFileFault FaultOf(QuotedLineFault fault) {
  switch (fault) {
    case QuotedLineFault::Unquoted:
      return HarvestFileFault::Unquoted;
    case QuotedLineFault::Unterminated:
      return HarvestFileFault::Unterminated;
    case QuotedLineFault::StrayQuote:
      return HarvestFileFault::StrayQuote;
    default:
      return HarvestFileFault::FieldCount;
  }
}

// The header as this program writes it, in each encoding.
const std::string& Cp932Header() { return CsvHeaderLine(); }
// Converted once, on first use, from the code page 932 header that CsvHeaderLine gives.
const std::string& Utf8Header() {
  static const std::string header = Cp932ToUtf8(CsvHeaderLine()).text;
  return header;
}

}  // namespace

// Splits the UTF-8 header once into its 49 names, which messages such as BadHeader's quote.
const HarvestFields& ColumnNames() {
  static const HarvestFields names = [] {
    std::array<QuotedField, kColumnCount> fields;
    SplitQuotedLine(Utf8Header(), fields);
    HarvestFields out;
    for (std::size_t i = 0; i < kColumnCount; ++i) fields[i].CopyTo(out[i]);
    return out;
  }();
  return names;
}

std::string DescribeError(const HarvestFileError& e, MessageLanguage language) {
  const bool ja = language == MessageLanguage::Japanese;
  const std::string file = e.path.string();
  std::string where = file;
  if (e.line > 0) where += ja ? " の" + IntToStr(e.line) + "行目" : ", line " + IntToStr(e.line);
  where += ja ? "：" : ": ";
  const std::string field = IntToStr(e.field);
  switch (e.fault) {
    case HarvestFileFault::CannotOpen:
      return where + (ja ? "ファイルを開けません（" + e.detail + "）"
                         : "the file cannot be opened (" + e.detail + ")");
    case HarvestFileFault::ReadFailed:
      return where + (ja ? "ファイルを読み込めません（" + e.detail + "）"
                         : "the file cannot be read (" + e.detail + ")");
    case HarvestFileFault::Empty:
      return where + (ja ? "ファイルが空で、見出し行がありません"
                         : "the file is empty: it has no header line");
    case HarvestFileFault::BadHeader: {
      // CheckHeader keeps the field between 1 and 49, so field minus 1 indexes a real column name.
      const std::string& expected = ColumnNames()[static_cast<std::size_t>(e.field - 1)];
      return where + (ja ? "取得ファイルの見出し行ではありません（" + field + "列目は「" +
                               expected + "」のはずです）"
                         : "this is not the header line of a harvest file (column " + field +
                               " should be \"" + expected + "\")");
    }
    case HarvestFileFault::Utf8WithoutBom:
      return where + (ja ? "UTF-8 のファイルにバイトオーダーマークがありません"
                         : "a UTF-8 file without its byte-order mark");
    case HarvestFileFault::LineTooLong:
      return where + (ja ? "行が長すぎます" : "the line is far too long for a harvest line");
    case HarvestFileFault::Unquoted:
      return where + (ja ? field + "番目の項目が二重引用符で始まっていません"
                         : "field " + field + " does not start with a double quote");
    case HarvestFileFault::Unterminated:
      return where + (ja ? field + "番目の項目を閉じる二重引用符がありません"
                         : "field " + field + " has no closing double quote");
    case HarvestFileFault::StrayQuote:
      return where +
             (ja ? field + "番目の項目に二重にされていない二重引用符があります"
                 : "field " + field + " has a double quote that is neither doubled nor its end");
    case HarvestFileFault::FieldCount:
      return where + (ja ? "項目が" + field + "個あります（49個のはずです）"
                         : "the line has " + field + " fields instead of 49");
    case HarvestFileFault::InvalidBytes:
      return where +
             (ja ? field + "番目の項目に " + e.detail + " として正しくないバイト列があります"
                 : "field " + field + " is not valid " + e.detail + " text");
    case HarvestFileFault::Changed:
      return where + (ja ? "比較の途中でファイルが変更されました"
                         : "the file was changed while it was being compared");
  }
  // Reached only for a value outside the enumeration; the message is then the location alone.
  return where;
}

HarvestFileReader::~HarvestFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool HarvestFileReader::Fail(HarvestFileFault fault, long long line, int field,
                             std::string detail) {
  failed_ = true;
  error_ = {path_, fault, line, field, std::move(detail)};
  return false;
}

// The reader can be opened again: any earlier descriptor is closed and every position reset, and
// the file counts as code page 932 until its header shows a mark.
bool HarvestFileReader::Open(const std::filesystem::path& path) {
  if (fd_ >= 0) ::close(fd_);
  path_ = path;
  encoding_ = CsvEncoding::Cp932;
  begin_ = end_ = 0;
  eof_ = failed_ = false;
  offset_ = 0;
  number_ = 0;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Fail(HarvestFileFault::CannotOpen, 0, 0, std::strerror(errno));
  buffer_.resize(kBufferSize);
  std::string_view raw;
  // ReadLine returns false without failing only when the file ends before any byte, that is, when
  // it is empty.
  if (!ReadLine(raw)) return failed_ ? false : Fail(HarvestFileFault::Empty, 0);
  return CheckHeader(raw);
}

bool HarvestFileReader::CheckHeader(std::string_view raw) {
  // The mark is looked for only at the start of the first line; the encoding it sets decides which
  // header is expected.
  if (raw.substr(0, kBom.size()) == kBom) {
    encoding_ = CsvEncoding::Utf8Bom;
    raw.remove_prefix(kBom.size());
    // Nothing but the mark: a file with no header line.
    if (raw.empty() && eof_ && begin_ == end_) return Fail(HarvestFileFault::Empty, 0);
  }
  const std::string& expected = encoding_ == CsvEncoding::Utf8Bom ? Utf8Header() : Cp932Header();
  if (raw == expected) return true;
  // A header that matches only in UTF-8 means the mark is missing, reported as its own fault
  // instead of as a wrong header.
  if (encoding_ == CsvEncoding::Cp932 && raw == Utf8Header()) {
    return Fail(HarvestFileFault::Utf8WithoutBom, 1);
  }
  // Name the first column that is not as expected, to show what is wrong.
  std::array<QuotedField, kColumnCount> got;
  std::array<QuotedField, kColumnCount> want;
  const QuotedLineSplit split = SplitQuotedLine(raw, got);
  SplitQuotedLine(expected, want);
  int column = 1;
  // When the header does not split, only the fields before the faulty one are compared: a fault at
  // field 5 compares columns 1 to 4 and names column 5 if those match.
  const int usable =
      split.fault == QuotedLineFault::None ? static_cast<int>(kColumnCount) : split.field - 1;
  while (column <= usable && got[static_cast<std::size_t>(column - 1)].text ==
                                 want[static_cast<std::size_t>(column - 1)].text) {
    ++column;
  }
  // If every compared column matched, the loop stops at 50; column 49 is named so the field stays
  // within the names DescribeError indexes.
  if (column > static_cast<int>(kColumnCount)) column = static_cast<int>(kColumnCount);
  return Fail(HarvestFileFault::BadHeader, 1, column);
}

// Gives the next line, without its line end, as a view into buffer_ that lasts until the next
// read, and records where it starts and how long it is.
bool HarvestFileReader::ReadLine(std::string_view& raw) {
  // The search for a line feed resumes where it stopped, so bytes already searched are not
  // searched again after each read.
  std::size_t scanned = begin_;
  while (true) {
    const void* lf = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
    // At the end of the file, bytes left without a line feed still form a last line; with none
    // left, false reports the end.
    if (lf != nullptr || (eof_ && end_ > begin_)) {
      const std::size_t stop =
          lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data())
                        : end_;
      const std::size_t next = lf != nullptr ? stop + 1 : end_;
      std::size_t length = stop - begin_;
      // A CR before the end of the file is the rest of a cut line end.
      if (length > 0 && buffer_[stop - 1] == '\r') --length;
      ++number_;
      raw = std::string_view(buffer_.data() + begin_, length);
      lineOffset_ = offset_;
      // The length counts the whole line end, so offset plus length is where the next line starts.
      lineLength_ = static_cast<std::uint32_t>(next - begin_);
      offset_ += next - begin_;
      begin_ = next;
      // The line counts as read before this check, so the fault carries its number.
      if (raw.size() > kLongestLine) return Fail(HarvestFileFault::LineTooLong, number_);
      return true;
    }
    if (eof_) return false;
    scanned = end_;
    // An unfinished line already past the limit fails here, under the number it would have had,
    // before the buffer grows further.
    if (end_ - begin_ > kLongestLine) return Fail(HarvestFileFault::LineTooLong, number_ + 1);
    // Move the unfinished line to the front, then fill the rest.
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      scanned -= begin_;
      end_ -= begin_;
      begin_ = 0;
    }
    // With the check above, this growth stops at twice the limit.
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(HarvestFileFault::ReadFailed, number_ + 1, 0, std::strerror(errno));
    }
    // A read of zero bytes marks the end; the next pass returns what is left as the last line, or
    // false.
    if (got == 0) eof_ = true;
    end_ += static_cast<std::size_t>(got);
  }
}

// Once a fault is set every call returns false; number, offset and length are stored before Decode
// so that a decode fault can name the line.
bool HarvestFileReader::Next(HarvestLine& line) {
  if (failed_ || fd_ < 0) return false;
  std::string_view raw;
  if (!ReadLine(raw)) return false;
  line.number = number_;
  line.offset = lineOffset_;
  line.length = lineLength_;
  return Decode(raw, line);
}

// Uses pread, so buffer_ and the stream's position are untouched; starts with 4096 bytes and
// doubles lineCopy_ until a line feed or the end of the file.
bool HarvestFileReader::ReadAt(std::uint64_t offset, long long number, HarvestLine& line) {
  if (fd_ < 0) return false;
  // One line: read a block, and more when the line goes on past it.
  lineCopy_.resize(4096);
  std::size_t have = 0;
  while (true) {
    const ssize_t got = ::pread(fd_, lineCopy_.data() + have, lineCopy_.size() - have,
                                static_cast<off_t>(offset + have));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(HarvestFileFault::ReadFailed, number, 0, std::strerror(errno));
    }
    // Only the bytes just read are searched.
    const void* lf = std::memchr(lineCopy_.data() + have, '\n', static_cast<std::size_t>(got));
    have += static_cast<std::size_t>(got);
    // Zero bytes read means the end of the file: what was read is the whole line, as for a last
    // line without a line feed.
    if (lf != nullptr || got == 0) {
      std::size_t length =
          lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - lineCopy_.data())
                        : have;
      // Taken before the carriage return is dropped, so it counts the whole line end just as
      // ReadLine's length does.
      line.length = static_cast<std::uint32_t>(lf != nullptr ? length + 1 : length);
      if (length > 0 && lineCopy_[length - 1] == '\r') --length;
      line.number = number;
      line.offset = offset;
      return Decode(std::string_view(lineCopy_.data(), length), line);
    }
    // Checked on bytes read, so a line with no line feed fails after about the limit instead of
    // growing without end.
    if (have > kLongestLine) return Fail(HarvestFileFault::LineTooLong, number);
    if (have == lineCopy_.size()) lineCopy_.resize(lineCopy_.size() * 2);
  }
}

// The quoting and field count are checked on the raw bytes before any conversion.
bool HarvestFileReader::Decode(std::string_view raw, HarvestLine& line) {
  std::array<QuotedField, kColumnCount> fields;
  const QuotedLineSplit split = SplitQuotedLine(raw, fields);
  if (split.fault != QuotedLineFault::None) {
    return Fail(FaultOf(split.fault), line.number, split.field);
  }
  // The line is checked or converted whole: its quotes and commas are the
  // same bytes in both encodings and never part of a character, so the
  // line is valid text exactly when each field is, and converts to the
  // same fields. Only a line at fault is looked at field by field.
  const bool cp932 = encoding_ == CsvEncoding::Cp932;
  // A line of ASCII bytes alone is valid in both encodings and needs no check or conversion.
  if (!IsAscii(raw)) {
    // For code page 932 the converted line is kept in decoded_ and split again below, so the
    // fields copied out are UTF-8.
    const bool valid = cp932 ? (decoded_ = Cp932ToUtf8(raw)).lossless : IsUtf8(raw);
    if (!valid) return FailAtField(fields, line.number);
    if (cp932) SplitQuotedLine(decoded_.text, fields);
  }
  for (std::size_t i = 0; i < kColumnCount; ++i) fields[i].CopyTo(line.fields[i]);
  return true;
}

// Runs only after the whole line failed: each field is checked alone and the first that fails is
// named, counting from 1, so bad bytes in field 3 give field 3.
bool HarvestFileReader::FailAtField(const std::array<QuotedField, kColumnCount>& fields,
                                    long long number) {
  const bool cp932 = encoding_ == CsvEncoding::Cp932;
  std::string text;
  int at = 0;
  for (std::size_t i = 0; i < kColumnCount && at == 0; ++i) {
    fields[i].CopyTo(text);
    if (!(cp932 ? Cp932ToUtf8(text).lossless : IsUtf8(text))) at = static_cast<int>(i) + 1;
  }
  // The detail is the encoding's name, which DescribeError puts into the message.
  return Fail(HarvestFileFault::InvalidBytes, number, at, cp932 ? "CP932" : "UTF-8");
}

}  // namespace orvane
