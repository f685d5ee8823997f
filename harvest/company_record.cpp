/*
 * Formats a company record as one CSV line and builds the header line, both through
 * AppendQuotedField, so headers and records quote the same way. It also checks what a path names
 * before the CSV file is opened, and keeps a running byte hash that carries across writes.
 */
#include "company_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "web/cp932.h"

namespace orvane {
namespace {

// Index i names record column i, so this order must match CompanyRecord's, with the office and
// detail page URLs last at 47 and 48.
constexpr std::array<std::string_view, kColumnCount> kColumnNames{{
    "業者ID",
    "業種分類",
    "所在地都道府県",
    "許可番号",
    "許可行政庁",
    "商号又は名称",
    "商号又は名称カナ",
    "代表者名",
    "代表者名カナ",
    "営業所名",
    "郵便番号",
    "所在地",
    "電話番号",
    "法人・個人区分",
    "資本金",
    "建設業以外の兼業の有無",
    "許可の有効期間",
    "許可条件",
    "許可建設業（土木工事業）",
    "許可建設業（建築工事業）",
    "許可建設業（大工工事業）",
    "許可建設業（左官工事業）",
    "許可建設業（とび・土工工事業）",
    "許可建設業（石工事業）",
    "許可建設業（屋根工事業）",
    "許可建設業（電気工事業）",
    "許可建設業（管工事業）",
    "許可建設業（タイル・れんが・ブロツク工事業）",
    "許可建設業（鋼構造物工事業）",
    "許可建設業（鉄筋工事業）",
    "許可建設業（舗装工事業）",
    "許可建設業（しゆんせつ工事業）",
    "許可建設業（板金工事業）",
    "許可建設業（ガラス工事業）",
    "許可建設業（塗装工事業）",
    "許可建設業（防水工事業）",
    "許可建設業（内装仕上工事業）",
    "許可建設業（機械器具設置工事業）",
    "許可建設業（熱絶縁工事業）",
    "許可建設業（電気通信工事業）",
    "許可建設業（造園工事業）",
    "許可建設業（さく井工事業）",
    "許可建設業（建具工事業）",
    "許可建設業（水道施設工事業）",
    "許可建設業（消防施設工事業）",
    "許可建設業（清掃施設工事業）",
    "許可建設業（解体工事業）",
    "営業所ページURL",
    "詳細ページURL",
}};

}  // namespace

void AppendQuotedField(std::string& line, std::string_view field) {
  line.push_back('"');
  for (const char c : field) {
    // A quote is pushed here and again below, so a"b becomes "a""b".
    if (c == '"') line.push_back('"');
    // A control byte (never part of a two-byte character) would split the
    // line or the field for the reader of the file.
    const auto byte = static_cast<unsigned char>(c);
    line.push_back(byte < 0x20 || byte == 0x7F ? ' ' : c);
  }
  line.push_back('"');
}

const std::string& CsvHeaderLine() {
  // Built once on the first call, converted to code page 932 so the header is in the same encoding
  // as the records.
  static const std::string header = [] {
    std::string line;
    for (const auto name : kColumnNames) {
      if (!line.empty()) line.push_back(',');
      AppendQuotedField(line, Cp932Literal(name));
    }
    return line;
  }();
  return header;
}

std::string FormatCompanyLine(const CompanyRecord& record) {
  std::string line;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i > 0) line.push_back(',');
    AppendQuotedField(line, record[i]);
  }
  return line;
}

namespace {

// The same device and inode mean one file under any path, such as /dev/stdout and the file the
// shell redirected it to.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool IsStandardOutput(const std::filesystem::path& path) {
  struct stat target {};
  struct stat out {};
  return ::stat(path.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         SameFile(target, out);
}

CsvTarget CheckCsvTarget(const std::filesystem::path& path) {
  struct stat st {};
  // A failed stat, a regular file or a character device is usable. Standard output is tested last,
  // so whatever it is, even a pipe, passes.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) ||
      IsStandardOutput(path)) {
    return CsvTarget::Usable;  // A missing file is made; other faults show at open.
  }
  return S_ISDIR(st.st_mode) ? CsvTarget::Folder : CsvTarget::NotAFile;
}

// Hashing a and then b from the result equals hashing a+b, so the hash can grow line by line. An
// empty view returns `hash` unchanged.
unsigned long long HashBytes(unsigned long long hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace orvane
