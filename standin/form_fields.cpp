/*
 * Decodes form-encoded text into an ordered list of name and value pairs. Parse splits the text
 * and decodes each piece with PercentDecode, and Find scans the pairs in order, so a repeated name
 * yields its first value.
 */
#include "standin/form_fields.h"

namespace orvane::standin {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

FormFields FormFields::Parse(std::string_view encoded) {
  FormFields form;
  while (!encoded.empty()) {
    const std::size_t amp = encoded.find('&');
    const std::string_view piece = encoded.substr(0, amp);
    encoded.remove_prefix(amp == std::string_view::npos ? encoded.size() : amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    // The split at '=' happens before decoding, so "a%3Db=c" gives the name "a=b" and the value
    // "c".
    form.fields_.emplace_back(
        PercentDecode(piece.substr(0, eq)),
        eq == std::string_view::npos ? std::string() : PercentDecode(piece.substr(eq + 1)));
  }
  return form;
}

const std::string* FormFields::Find(std::string_view name) const {
  for (const auto& [n, value] : fields_) {
    if (n == name) return &value;
  }
  return nullptr;
}

}  // namespace orvane::standin
