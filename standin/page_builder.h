// Builds a page one line at a time in UTF-8 and hands it out in code page
// 932, the way the service sends it.
#pragma once

#include <string>
#include <string_view>

namespace orvane::standin {

// &, <, > and " written as character references.
std::string EscapeHtml(std::string_view text);

class PageBuilder {
 public:
  // `lineEnd` is "\r\n" or "\n".
  explicit PageBuilder(std::string_view lineEnd) : lineEnd_(lineEnd) {}

  // Appends the concatenated pieces and a line end.
  PageBuilder& Line(std::initializer_list<std::string_view> pieces);
  PageBuilder& Line(std::string_view text) { return Line({text}); }

  // The document type, <html>, the head with `title`, and <body>, with
  // `bodyAttributes` (" id=…") inside the tag when given.
  PageBuilder& Open(std::string_view title, std::string_view bodyAttributes = {});
  // </body> and </html>.
  PageBuilder& Close();

  // The page in code page 932.
  std::string Cp932() const;

 private:
  std::string utf8_;
  std::string_view lineEnd_;
};

}  // namespace orvane::standin
