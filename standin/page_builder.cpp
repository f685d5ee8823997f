/*
 * Accumulates a page in UTF-8 through chained Line calls, with Open and Close framing it as HTML
 * 4.01 that declares Shift_JIS, and converts the whole text to code page 932 only when Cp932 is
 * called.
 */
#include "standin/page_builder.h"

#include "web/cp932.h"

namespace orvane::standin {

// Multibyte UTF-8 bytes never equal these four characters, so non-ASCII text passes through byte
// for byte.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

PageBuilder& PageBuilder::Line(std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) utf8_ += piece;
  utf8_ += lineEnd_;
  return *this;
}

PageBuilder& PageBuilder::Open(std::string_view title, std::string_view bodyAttributes) {
  return Line(R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">)")
      .Line("<html lang=\"ja\">")
      .Line("<head>")
      .Line(R"(<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">)")
      .Line({"<title>", title, "</title>"})
      .Line("</head>")
      .Line({"<body", bodyAttributes, ">"});
}

PageBuilder& PageBuilder::Close() { return Line("</body>").Line("</html>"); }

// Converts the whole accumulated text on each call and keeps only the converted string from the
// result.
std::string PageBuilder::Cp932() const { return Utf8ToCp932(utf8_).text; }

}  // namespace orvane::standin
