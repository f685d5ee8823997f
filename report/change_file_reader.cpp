/*
 * Reads a change file back row by row. Open takes the header line, decides from a leading
 * byte-order mark whether the file is UTF-8 or code page 932, and checks the header against
 * ChangeFileHeader. Next then checks each further line and splits it into its ten fields. Fail
 * keeps only the first error with its line, and ErrorText formats that error with the path.
 */
#include "change_file_reader.h"

#include <cerrno>
#include <cstring>
#include <span>

#include "change_file.h"
#include "quoted_line.h"
#include "utf8_check.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// A change row holds two values of one column at most: far below this.
constexpr std::size_t kLongestLine = 1 << 20;

}  // namespace

const ChangeFields& ChangeColumnNames() {
  static const ChangeFields names{"区分", "分類", "許可番号", "商号又は名称", "営業所名",
                                  "業種", "地域", "項目",     "変更前",       "変更後"};
  return names;
}

// Returns false so that callers can return its result directly.
bool ChangeFileReader::Fail(long long line, std::string english, std::string japanese) {
  if (error_.empty()) {
    error_ = std::move(english);
    errorJa_ = std::move(japanese);
    errorLine_ = line;
  }
  return false;
}

std::string ChangeFileReader::ErrorText(MessageLanguage language) const {
  const bool ja = language == MessageLanguage::Japanese;
  std::string text = path_.string();
  // Line zero marks an error of the whole file, such as one that cannot be opened, and leaves the
  // line out of the text.
  if (errorLine_ > 0) {
    text += ja ? " の" + IntToStr(errorLine_) + "行目" : ", line " + IntToStr(errorLine_);
  }
  return text + (ja ? "：" + errorJa_ : ": " + error_);
}

bool ChangeFileReader::ReadLine(std::string& line) {
  // Reaching the end of the file is not an error. Only a stream that has gone bad is one, and it
  // is charged to the line after the last one read.
  if (!std::getline(in_, line)) {
    if (in_.bad()) Fail(number_ + 1, "the file cannot be read", "ファイルを読み込めません");
    return false;
  }
  ++number_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kLongestLine) {
    return Fail(number_, "the line is far too long for a change file", "行が長すぎます");
  }
  return true;
}

bool ChangeFileReader::Open(const std::filesystem::path& path) {
  path_ = path;
  in_.open(path, std::ios::binary);
  if (!in_) {
    return Fail(0, std::string("the file cannot be opened (") + std::strerror(errno) + ")",
                std::string("ファイルを開けません（") + std::strerror(errno) + "）");
  }
  if (!ReadLine(raw_)) {
    return Fail(0, "the file is empty: it has no header line",
                "ファイルが空で、見出し行がありません");
  }
  if (raw_.compare(0, kBom.size(), kBom) == 0) {
    utf8_ = true;
    raw_.erase(0, kBom.size());
  }
  const std::string header = utf8_ ? raw_ : Cp932ToUtf8(raw_).text;
  if (header != ChangeFileHeader()) {
    return Fail(1, "this is not the header line of a change file",
                "変更ファイルの見出し行ではありません");
  }
  return true;
}

bool ChangeFileReader::Next(ChangeFields& fields) {
  // After a failure, or when no file is open, Next returns false at once.
  if (Failed() || !in_.is_open()) return false;
  if (!ReadLine(raw_)) return false;
  std::string text;
  // A line made only of ASCII bytes reads the same in either encoding, so it takes the UTF-8 path
  // even in a code page 932 file.
  if (utf8_ || IsAscii(raw_)) {
    if (!IsUtf8(raw_)) {
      return Fail(number_, "the line is not valid UTF-8 text",
                  "行に UTF-8 として正しくないバイト列があります");
    }
    text = std::move(raw_);
  } else {
    ConvertedText converted = Cp932ToUtf8(raw_);
    if (!converted.lossless) {
      return Fail(number_, "the line is not valid CP932 text",
                  "行に CP932 として正しくないバイト列があります");
    }
    text = std::move(converted.text);
  }
  std::array<QuotedField, kChangeColumnCount> split;
  const QuotedLineSplit result = SplitQuotedLine(text, split);
  if (result.fault != QuotedLineFault::None) {
    return Fail(number_, "the line is not 10 quoted fields",
                "行が二重引用符で囲んだ10個の項目になっていません");
  }
  for (std::size_t i = 0; i < kChangeColumnCount; ++i) split[i].CopyTo(fields[i]);
  return true;
}

}  // namespace orvane
