// Settings files in the INI format, on code page 932 byte text, read and
// written the way the Windows private-profile functions do it:
//
// - "[name]" opens a section; a "key=value" line inside it is an entry;
//   lines starting with ";" and every other line are kept untouched.
// - Section names and keys compare case-insensitively (SameText); names,
//   keys and values are trimmed, and a value enclosed in a pair of double
//   or single quotes loses the quotes when read.
// - The first section of a name and the first entry of a key count.
// - Writing replaces the value of an existing entry in place, or appends
//   the entry at the end of its section, or appends the section at the end
//   of the text. Nothing else changes. Lines end in CR LF when written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The lines of one INI text, in memory.
class IniDocument {
 public:
  IniDocument() = default;
  // Accepts any bytes; lines break at CR LF, CR or LF.
  explicit IniDocument(std::string_view text);

  // The value of `key` in `section`, or nothing when either is missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // The value read as StrToIntDef reads a number ("0x" and "$" give hex).
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t fallback) const;

  // Section and key must be non-empty and, like the value, hold no line
  // break; otherwise nothing is written and the result is false.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

  // The whole text, every line ended by CR LF.
  std::string Text() const;

 private:
  struct SectionRange {
    std::size_t header;  // Index of the "[name]" line.
    std::size_t end;     // Index one past the section's last line.
  };
  std::optional<SectionRange> FindSection(std::string_view section) const;
  std::optional<std::size_t> FindEntry(const SectionRange& range, std::string_view key) const;

  std::vector<std::string> lines_;
};

// An INI file on disk. The file is read once, when the object is made;
// every write goes to the file at once, as the profile functions do.
// Each write makes a new file beside it and renames it into place, so a
// crash or a full disk during the write leaves the old file whole.
class IniFile {
 public:
  static constexpr std::uintmax_t kMaxSize = 1024 * 1024;

  // Why a file is not taken as settings: a FIFO would block the read and a
  // device or a huge file would eat memory.
  enum class Refusal { None, NotAFile, TooLarge };

  // A missing or unreadable file reads as an empty one; so does a refused
  // one, which is then never written.
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }
  Refusal Refused() const { return refused_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const {
    return document_.ReadString(section, key, fallback);
  }
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t fallback) const {
    return document_.ReadInteger(section, key, fallback);
  }

  // False when the entry could not be written to the file (the file or its
  // folder is not writable, the disk is full, the file was refused, or the
  // text is not valid). The file is created when it does not exist; its
  // folder is not. A file the user made read-only stays unchanged.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

 private:
  std::filesystem::path path_;
  Refusal refused_ = Refusal::None;
  IniDocument document_;
};

}  // namespace orvane
