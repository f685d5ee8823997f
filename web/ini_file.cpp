#include "ini_file.h"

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

IniFile::IniFile(std::filesystem::path path)
    : path_(std::move(path)), document_(ReadWholeFile(path_)) {}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  IniDocument changed = document_;
  if (!changed.WriteString(section, key, value)) return false;
  // Written in place rather than replaced through a new file, so that a
  // settings file the user made read-only stays unchanged.
  const std::string text = changed.Text();
  std::FILE* file = std::fopen(path_.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) return false;
  document_ = std::move(changed);
  return true;
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  return WriteString(section, key, IntToStr(value));
}

}  // namespace orvane
