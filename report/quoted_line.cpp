/*
 * Splits a quoted line by finding each quote with memchr. Each field is kept as a view into
 * `line`, so it is valid only while the line's storage lives. Fields are unescaped only when
 * CopyTo is called, and only those with a doubled quote need that work.
 */
#include "quoted_line.h"

#include <cstring>

namespace orvane {

// Without doubled quotes the text is copied as it stands; otherwise the second quote of each pair
// is skipped, so a""b becomes a"b.
void QuotedField::CopyTo(std::string& out) const {
  if (!doubledQuotes) {
    out.assign(text);
    return;
  }
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == '"') ++i;  // The second quote of the pair.
  }
}

QuotedLineSplit SplitQuotedLine(std::string_view line, std::span<QuotedField> fields) {
  std::size_t pos = 0;
  int count = 0;
  while (true) {
    const int field = count + 1;
    // An empty line, or a trailing comma, fails here as Unquoted at the field that should have
    // started.
    if (pos >= line.size() || line[pos] != '"') return {QuotedLineFault::Unquoted, field};
    const std::size_t start = ++pos;
    bool doubled = false;
    while (true) {
      const void* quote = std::memchr(line.data() + pos, '"', line.size() - pos);
      if (quote == nullptr) return {QuotedLineFault::Unterminated, field};
      pos = static_cast<std::size_t>(static_cast<const char*>(quote) - line.data());
      // A pair of quotes is an escaped quote, and the search goes on after it; a single quote ends
      // the field.
      if (pos + 1 < line.size() && line[pos + 1] == '"') {
        doubled = true;
        pos += 2;
        continue;
      }
      break;
    }
    // Fields past the last are counted for the message, not kept.
    if (static_cast<std::size_t>(count) < fields.size()) {
      fields[static_cast<std::size_t>(count)] = {line.substr(start, pos - start), doubled};
    }
    ++count;
    ++pos;  // The closing quote.
    if (pos == line.size()) break;
    if (line[pos] != ',') return {QuotedLineFault::StrayQuote, field};
    ++pos;
  }
  // The count is checked only after the whole line has parsed, so the message gives the real
  // number of fields.
  if (static_cast<std::size_t>(count) != fields.size()) return {QuotedLineFault::FieldCount, count};
  return {QuotedLineFault::None, count};
}

}  // namespace orvane
