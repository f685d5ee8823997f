// The language orvane-harvest speaks: Japanese under a Japanese locale,
// English otherwise.
#pragma once

#include <string>
#include <string_view>

namespace orvane::cli {

enum class Language { English, Japanese };

// The locale variables in the order the C library reads them for messages:
// LC_ALL, then LC_MESSAGES, then LANG; the first one set and not empty
// decides. Null stands for a variable that is not set.
Language LanguageFrom(const char* lcAll, const char* lcMessages, const char* lang);
Language LanguageOfEnvironment();

// A usage error as stderr gets it: the message, then where help is.
std::string UsageErrorText(const std::string& message, Language language);

// The text of --help.
std::string UsageText(Language language = Language::English);

// The text of --version: the program and its version, the copyright and
// the licence.
std::string VersionText(std::string_view program, std::string_view version);

// The text for `language`.
inline std::string Say(Language language, std::string_view english, std::string_view japanese) {
  return std::string(language == Language::Japanese ? japanese : english);
}

}  // namespace orvane::cli
