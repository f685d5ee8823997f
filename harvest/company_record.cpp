#include "company_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "web/cp932.h"

namespace orvane {
namespace {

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

void AppendQuoted(std::string& line, std::string_view field) {
  line.push_back('"');
  for (const char c : field) {
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

}  // namespace

const std::string& CsvHeaderLine() {
  static const std::string header = [] {
    std::string line;
    for (const auto name : kColumnNames) {
      if (!line.empty()) line.push_back(',');
      AppendQuoted(line, Cp932Literal(name));
    }
    return line;
  }();
  return header;
}

std::string FormatCompanyLine(const CompanyRecord& record) {
  std::string line;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i > 0) line.push_back(',');
    AppendQuoted(line, record[i]);
  }
  return line;
}

CsvFile::~CsvFile() { Close(); }

bool CsvFile::Create(const std::filesystem::path& path, CsvEncoding encoding) {
  Close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  written_ = 0;
  encoding_ = encoding;
  if (fd_ < 0) return false;
  return encoding_ != CsvEncoding::Utf8Bom || WriteBytes("\xEF\xBB\xBF");
}

bool CsvFile::WriteLine(std::string_view line) {
  if (fd_ < 0) return false;
  std::string bytes =
      encoding_ == CsvEncoding::Utf8Bom ? Cp932ToUtf8(line).text : std::string(line);
  bytes += "\r\n";
  return WriteBytes(std::move(bytes));
}

bool CsvFile::WriteBytes(std::string bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Take back whatever part of the line reached the file, so that it
      // only ever holds whole lines.
      if (::ftruncate(fd_, static_cast<off_t>(written_)) == 0) {
        ::lseek(fd_, static_cast<off_t>(written_), SEEK_SET);
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // On its way to the disk before the next company is read.
  ::fdatasync(fd_);
  written_ += bytes.size();
  return true;
}

bool CsvFile::Close() {
  if (fd_ < 0) return true;
  const bool ok = ::close(fd_) == 0;
  fd_ = -1;
  return ok;
}

}  // namespace orvane
