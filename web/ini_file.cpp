#include "ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "byte_text.h"
#include "text_file.h"

namespace orvane {
namespace {

// The name of a "[name]" line, if the line is one. "]" may be the second
// byte of a two-byte character, so it is searched at character boundaries.
std::optional<std::string> SectionName(std::string_view line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  const std::size_t close = Pos("]", std::string_view(trimmed).substr(1));
  if (close == 0) return std::nullopt;
  return Trim(std::string_view(trimmed).substr(1, close - 1));
}

struct Entry {
  std::string key;
  std::string value;
};

std::optional<Entry> EntryOf(std::string_view line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const std::size_t eq = Pos("=", trimmed);
  if (eq == 0) return std::nullopt;
  Entry entry{Trim(std::string_view(trimmed).substr(0, eq - 1)),
              Trim(std::string_view(trimmed).substr(eq))};
  if (entry.key.empty()) return std::nullopt;
  return entry;
}

std::string Unquoted(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

bool ValidName(std::string_view name) { return !name.empty() && Trim(name) == name; }

}  // namespace

// Unlike a page, a settings file keeps what follows a zero byte: every line
// that is not ours must survive a write.
IniDocument::IniDocument(std::string_view text) : lines_(SplitLinesKeepingZeros(text)) {}

std::optional<IniDocument::SectionRange> IniDocument::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i]);
    if (!name || !SameText(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !SectionName(lines_[end])) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindEntry(const SectionRange& range,
                                                  std::string_view key) const {
  for (std::size_t i = range.header + 1; i < range.end; ++i) {
    const auto entry = EntryOf(lines_[i]);
    if (entry && SameText(entry->key, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  const auto line = FindEntry(*range, key);
  if (!line) return std::nullopt;
  return Unquoted(EntryOf(lines_[*line])->value);
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  auto value = Find(section, key);
  return value ? std::move(*value) : std::string(fallback);
}

std::int32_t IniDocument::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t fallback) const {
  return StrToIntDef(ReadString(section, key, ""), fallback);
}

bool IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  if (!ValidName(section) || !ValidName(key) || HasLineBreak(section) || HasLineBreak(key) ||
      HasLineBreak(value) || Pos("]", section) != 0 || Pos("=", key) != 0 || key.front() == ';' ||
      key.front() == '[') {
    return false;
  }
  const auto range = FindSection(section);
  if (!range) {
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::string(key) + "=" + std::string(value));
    return true;
  }
  if (const auto line = FindEntry(*range, key)) {
    // The key keeps its spelling in the file.
    lines_[*line] = EntryOf(lines_[*line])->key + "=" + std::string(value);
    return true;
  }
  // After the section's last non-blank line, so a blank line that sets the
  // next section apart stays where it is.
  std::size_t at = range->end;
  while (at > range->header + 1 && Trim(lines_[at - 1]).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                std::string(key) + "=" + std::string(value));
  return true;
}

std::string IniDocument::Text() const {
  std::string text;
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now, for the result.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The file's bytes, or the reason it is not read.
IniFile::Refusal ReadSettingsFile(const std::filesystem::path& path, std::string& bytes) {
  // Non-blocking, so a FIFO cannot hold the open.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) return IniFile::Refusal::None;  // Missing: empty settings.
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return IniFile::Refusal::NotAFile;
  if (static_cast<std::uintmax_t>(st.st_size) > IniFile::kMaxSize) {
    return IniFile::Refusal::TooLarge;
  }
  // Read no more than the limit, whatever the size said: a file growing
  // while it is read is refused too.
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > IniFile::kMaxSize) {
      bytes.clear();
      return IniFile::Refusal::TooLarge;
    }
  }
  return IniFile::Refusal::None;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Puts `text` in place of the file at `path` through a new file in the
// same folder, renamed over it once the text is on disk.
bool ReplaceFile(const std::filesystem::path& path, std::string_view text) {
  // Through a symbolic link to the file it names, which stays a link.
  std::filesystem::path target = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code error;
    target = std::filesystem::canonical(path, error);
    if (error) return false;
  }
  mode_t mode = 0666 & ~[] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }();
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    // A settings file the user made read-only stays as it is.
    if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
    mode = st.st_mode & 07777;
  }
  std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
  Descriptor file(::mkstemp(temporary.data()));
  if (file.Get() < 0) return false;
  const bool written =
      ::fchmod(file.Get(), mode) == 0 && WriteAll(file.Get(), text) && ::fsync(file.Get()) == 0;
  if (!file.Close() || !written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const Descriptor folder(::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) ::fsync(folder.Get());
  return true;
}

std::string ReadAccepted(const std::filesystem::path& path, IniFile::Refusal& refused) {
  std::string bytes;
  refused = ReadSettingsFile(path, bytes);
  return bytes;
}

}  // namespace

IniFile::IniFile(std::filesystem::path path)
    : path_(std::move(path)), document_(ReadAccepted(path_, refused_)) {}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (refused_ != Refusal::None) return false;
  IniDocument changed = document_;
  if (!changed.WriteString(section, key, value)) return false;
  if (!ReplaceFile(path_, changed.Text())) return false;
  document_ = std::move(changed);
  return true;
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  return WriteString(section, key, IntToStr(value));
}

}  // namespace orvane
