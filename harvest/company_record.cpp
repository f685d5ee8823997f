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
    // A control byte (never part of a two-byte character) would split the
    // line or the field for the reader of the file.
    const auto byte = static_cast<unsigned char>(c);
    line.push_back(byte < 0x20 || byte == 0x7F ? ' ' : c);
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

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsStandardOutput(const std::filesystem::path& path) {
  struct stat target {};
  struct stat out {};
  return ::stat(path.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         SameFile(target, out);
}

}  // namespace

CsvTarget CheckCsvTarget(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) ||
      IsStandardOutput(path)) {
    return CsvTarget::Usable;  // A missing file is made; other faults show at open.
  }
  return S_ISDIR(st.st_mode) ? CsvTarget::Folder : CsvTarget::NotAFile;
}

CsvFile::~CsvFile() { Close(); }

unsigned long long HashBytes(unsigned long long hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

namespace {

// The hash of the first `length` bytes of the open file `fd`, or nothing
// when the file is shorter or cannot be read.
std::optional<unsigned long long> HashOfStart(int fd, long long length) {
  unsigned long long hash = kEmptyHash;
  std::string buffer(1 << 16, '\0');
  long long at = 0;
  while (at < length) {
    const auto want = static_cast<std::size_t>(
        std::min<long long>(length - at, static_cast<long long>(buffer.size())));
    const ssize_t n = ::pread(fd, buffer.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    hash = HashBytes(hash, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    at += n;
  }
  return hash;
}

// The folder's entry of a file just made reaches the disk too, so that
// after a power loss the file is there for the journal that names it.
void SyncFolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

CsvResume CheckOpenFile(int fd, long long length, unsigned long long hash) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return CsvResume::Unreadable;
  if (st.st_size < length) return CsvResume::Shorter;
  const auto start = HashOfStart(fd, length);
  if (!start) return CsvResume::Unreadable;
  if (*start != hash) return CsvResume::Changed;
  // After the recorded bytes the run may have left one line it had not
  // recorded yet, whole or cut short; more than that was added since.
  constexpr long long kLongestTail = 1 << 20;
  const long long tailSize = st.st_size - length;
  if (tailSize > kLongestTail) return CsvResume::Changed;
  std::string tail(static_cast<std::size_t>(tailSize), '\0');
  if (tailSize > 0 && ::pread(fd, tail.data(), tail.size(), length) != tailSize) {
    return CsvResume::Unreadable;
  }
  const std::size_t lineEnd = tail.find("\r\n");
  return lineEnd == std::string::npos || lineEnd + 2 == tail.size() ? CsvResume::Ok
                                                                    : CsvResume::Changed;
}

}  // namespace

CsvResume CheckCsvForResume(const std::filesystem::path& path, long long length,
                            unsigned long long hash) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? CsvResume::Missing : CsvResume::Unreadable;
  const CsvResume result = CheckOpenFile(fd, length, hash);
  ::close(fd);
  return result;
}

bool CsvFile::Reopen(const std::filesystem::path& path, CsvEncoding encoding, long long length,
                     unsigned long long hash) {
  Close();
  encoding_ = encoding;
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return false;
  if (CheckOpenFile(fd_, length, hash) != CsvResume::Ok || ::ftruncate(fd_, length) != 0 ||
      ::lseek(fd_, length, SEEK_SET) != length) {
    Close();
    return false;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  regular_ = true;
  start_ = 0;
  written_ = static_cast<std::size_t>(length);
  hash_ = hash;
  // The cut reaches the disk before any new line follows it.
  if (::fsync(fd_) != 0) {
    Close();
    return false;
  }
  return true;
}

bool CsvFile::Create(const std::filesystem::path& path, CsvEncoding encoding) {
  Close();
  written_ = 0;
  hash_ = kEmptyHash;
  encoding_ = encoding;
  if (IsStandardOutput(path)) {
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  } else if (CheckCsvTarget(path) == CsvTarget::Usable) {
    // Non-blocking, so that a FIFO put in place since the check fails at
    // once instead of waiting for a reader.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  }
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 ||
      (!IsStandardOutput(path) && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))) {
    Close();
    return false;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  regular_ = S_ISREG(st.st_mode);
  start_ = 0;
  if (regular_ && !IsStandardOutput(path)) SyncFolderOf(path);
  if (regular_) {
    // Standard output may be a file the shell opened for appending.
    start_ = (flags >= 0 && (flags & O_APPEND) != 0) ? st.st_size : ::lseek(fd_, 0, SEEK_CUR);
    if (start_ < 0) start_ = 0;
  }
  return encoding_ != CsvEncoding::Utf8Bom || WriteBytes("\xEF\xBB\xBF");
}

bool CsvFile::WriteLine(std::string_view line) {
  if (fd_ < 0) return false;
  std::string bytes =
      encoding_ == CsvEncoding::Utf8Bom ? Cp932ToUtf8(line).text : std::string(line);
  bytes += "\r\n";
  return WriteBytes(std::move(bytes));
}

void CsvFile::TakeBackPartialLine() {
  if (!regular_) return;  // A pipe or a device cannot be cut back.
  const off_t whole = start_ + static_cast<off_t>(written_);
  if (::ftruncate(fd_, whole) == 0) ::lseek(fd_, whole, SEEK_SET);
}

bool CsvFile::WriteBytes(std::string bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      TakeBackPartialLine();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // On its way to the disk before the next company is read. On a network
  // share or a full disk a write fault may show only here, and only once.
  // Pipes and character devices cannot be synced, which is no fault.
  if (::fdatasync(fd_) != 0 &&
      (regular_ || (errno != EINVAL && errno != EROFS && errno != ENOTSUP))) {
    TakeBackPartialLine();
    return false;
  }
  written_ += bytes.size();
  hash_ = HashBytes(hash_, bytes);
  return true;
}

bool CsvFile::Close() {
  if (fd_ < 0) return true;
  const bool ok = ::close(fd_) == 0;
  fd_ = -1;
  return ok;
}

}  // namespace orvane
