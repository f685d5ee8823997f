#include "messages.h"

#include <cstdlib>

namespace orvane::cli {

Language LanguageFrom(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name(value);
    return name.substr(0, 2) == "ja" ? Language::Japanese : Language::English;
  }
  return Language::English;
}

Language LanguageOfEnvironment() {
  return LanguageFrom(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace orvane::cli
