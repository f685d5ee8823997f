/*
 * Turns JSON text into a tree of JsonValue with a recursive-descent Reader that holds the text and
 * one read position, which every step advances. Document parses a single value and then demands
 * that only whitespace is left. Value looks at the first non-space character to choose an object,
 * array, string, literal or number, and recurses for members and items with a depth count. Objects
 * keep their members in text order as pairs, and the lookup helpers scan them linearly.
 */
#include "json_value.h"

#include <cstdlib>

namespace orvane::test {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Fails unless one value spans the whole text apart from surrounding whitespace; for "1 2" the
  // position stops before the 2, so the result is empty.
  std::optional<JsonValue> Document() {
    std::optional<JsonValue> value = Value(0);
    Space();
    if (!value || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Value at depth 0 is the top; a value with more than 64 enclosing arrays or objects fails,
  // which keeps the recursion bounded.
  static constexpr int kMaxDepth = 64;

  void Space() {
    while (pos_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
  }

  // Skips whitespace first, so separators and closing brackets may have space around them.
  bool Take(char c) {
    Space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Skips no whitespace itself, because Value already did; substr clamps at the end, so a short
  // remainder simply does not match.
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  std::optional<JsonValue> Value(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    Space();
    if (pos_ >= text_.size()) return std::nullopt;
    JsonValue v;
    const char c = text_[pos_];
    if (c == '{') {
      ++pos_;
      v.kind = JsonValue::Kind::Object;
      if (Take('}')) return v;
      do {
        // String does not skip whitespace, so it is skipped here before each key.
        Space();
        std::optional<std::string> key = String();
        if (!key || !Take(':')) return std::nullopt;
        std::optional<JsonValue> member = Value(depth + 1);
        if (!member) return std::nullopt;
        v.members.emplace_back(std::move(*key), std::move(*member));
      } while (Take(','));
      // The loop ends at the first missing comma, so the closing brace must come next; in "[1,]"
      // the item after the comma starts at ']', reads an empty number and fails.
      return Take('}') ? std::optional(std::move(v)) : std::nullopt;
    }
    if (c == '[') {
      ++pos_;
      v.kind = JsonValue::Kind::Array;
      if (Take(']')) return v;
      do {
        std::optional<JsonValue> item = Value(depth + 1);
        if (!item) return std::nullopt;
        v.items.push_back(std::move(*item));
      } while (Take(','));
      return Take(']') ? std::optional(std::move(v)) : std::nullopt;
    }
    if (c == '"') {
      std::optional<std::string> s = String();
      if (!s) return std::nullopt;
      v.kind = JsonValue::Kind::String;
      v.string = std::move(*s);
      return v;
    }
    if (Word("true")) {
      v.kind = JsonValue::Kind::Bool;
      v.boolean = true;
      return v;
    }
    if (Word("false")) {
      v.kind = JsonValue::Kind::Bool;
      return v;
    }
    // Null keeps the default kind and fields.
    if (Word("null")) return v;
    // The number runs to the next delimiter or, with npos, to the end of the text; strtod must
    // consume all of it, so "12.5]" reads 12.5 and "12x]" fails.
    const std::string number(text_.substr(pos_, text_.find_first_of(",]} \t\r\n", pos_) - pos_));
    char* end = nullptr;
    v.number = std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size()) return std::nullopt;
    pos_ += number.size();
    v.kind = JsonValue::Kind::Number;
    return v;
  }

  // Expects the position on an opening quote and returns the unescaped bytes; a string with no
  // closing quote gives nothing.
  std::optional<std::string> String() {
    if (pos_ >= text_.size() || text_[pos_] != '"') return std::nullopt;
    ++pos_;
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (pos_ + 4 > text_.size()) return std::nullopt;
          const std::string hex(text_.substr(pos_, 4));
          char* end = nullptr;
          const unsigned long code = std::strtoul(hex.c_str(), &end, 16);
          if (end != hex.c_str() + 4) return std::nullopt;
          pos_ += 4;
          AppendCode(out, code);
          break;
        }
        default:
          out += e;
      }
    }
    return std::nullopt;
  }

  // Codes up to 0xFF become one raw byte, up to 0x7FF two UTF-8 bytes, the rest three: 0x3042
  // gives E3 81 82.
  static void AppendCode(std::string& out, unsigned long code) {
    if (code <= 0xFF) {
      out += static_cast<char>(code);
    } else if (code <= 0x7FF) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<JsonValue> JsonValue::Parse(std::string_view text) { return Reader(text).Document(); }

// Returns the first member of that name; for a value that is not an object the member list is
// empty, so the result is null.
const JsonValue* JsonValue::Get(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

double JsonValue::NumberOr(std::string_view key, double fallback) const {
  const JsonValue* v = Get(key);
  return v && v->kind == Kind::Number ? v->number : fallback;
}

std::string JsonValue::StringOr(std::string_view key, std::string fallback) const {
  const JsonValue* v = Get(key);
  return v && v->kind == Kind::String ? v->string : fallback;
}

}  // namespace orvane::test
