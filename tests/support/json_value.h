// A small JSON reader for what the stand-in reports on /__stats.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::test {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };

  // Empty when the text is not one JSON value. In strings, \u0000 to
  // \u00FF give that byte (the stand-in writes bytes that way) and higher
  // code points their UTF-8 bytes.
  static std::optional<JsonValue> Parse(std::string_view text);

  // The member of an object, or null.
  const JsonValue* Get(std::string_view key) const;
  // The member's number, string or items, or the fallback when it is
  // missing or of another kind.
  double NumberOr(std::string_view key, double fallback) const;
  std::string StringOr(std::string_view key, std::string fallback = {}) const;

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;
};

}  // namespace orvane::test
