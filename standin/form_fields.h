// The name=value pairs of a form-encoded text: a request body or the query
// part of an address.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::standin {

// "+" becomes a space and "%XX" the byte XX; every other byte, and a "%"
// not followed by two hexadecimal digits, stays as written. The result is
// byte text (the service's forms are code page 932).
std::string PercentDecode(std::string_view text);

class FormFields {
 public:
  // Splits at "&", then at the first "="; a piece without "=" is a name
  // with an empty value; empty pieces are skipped.
  static FormFields Parse(std::string_view encoded);

  // The decoded value of the first field of that name, or null.
  const std::string* Find(std::string_view name) const;
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace orvane::standin
