/*
 * Finds hidden input fields in page text, line by line, and reads numbers from them.
 * ScanHiddenFields looks for each "<input" followed by whitespace and hands the rest of the tag to
 * ReadAttributes. It keeps the field when its type was hidden and it has a name or an id, and
 * HiddenNumber then looks a key up among those fields. A tag whose '>' falls on a later line is
 * read only to the end of its own line.
 */
#include "hidden_fields.h"

#include <string_view>

#include "web/byte_text.h"

namespace orvane {
namespace {

char Lower(char c) { return AsciiLower(c); }

// Only `text` is lowered, so `word` must be given in lower case. Callers never pass an `at` beyond
// the end of text, so the subtraction does not wrap.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (Lower(text[at + k]) != word[k]) return false;
  }
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the attributes of one tag, from just after its name to its '>'.
// Returns where the scan stopped.
std::size_t ReadAttributes(std::string_view text, std::size_t at, HiddenField& field,
                           bool& hidden) {
  // Each pass reads one attribute. An attribute with no '=' gets an empty value, so `checked` in
  // <input type=hidden checked> reads as checked="".
  while (at < text.size() && text[at] != '>') {
    if (IsSpace(text[at]) || text[at] == '/') {
      ++at;
      continue;
    }
    const std::size_t nameStart = at;
    while (at < text.size() && !IsSpace(text[at]) && text[at] != '=' && text[at] != '>') ++at;
    std::string name(text.substr(nameStart, at - nameStart));
    for (char& c : name) c = Lower(c);
    std::string value;
    if (at < text.size() && text[at] == '=') {
      ++at;
      if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at++];
        const std::size_t end = text.find(quote, at);
        // An unclosed quote takes the rest of the line as the value.
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        value = std::string(text.substr(at, stop - at));
        at = stop == text.size() ? stop : stop + 1;
      } else {
        const std::size_t valueStart = at;
        while (at < text.size() && !IsSpace(text[at]) && text[at] != '>') ++at;
        value = std::string(text.substr(valueStart, at - valueStart));
      }
    }
    if (name == "name") {
      field.name = value;
    } else if (name == "id") {
      field.id = value;
    } else if (name == "value") {
      field.value = value;
    } else if (name == "type") {
      std::string type = value;
      for (char& c : type) c = Lower(c);
      // Reset by each type attribute, so the last one in the tag decides.
      hidden = type == "hidden";
    }
  }
  return at;
}

}  // namespace

std::vector<HiddenField> ScanHiddenFields(const PageLines& lines) {
  std::vector<HiddenField> fields;
  for (const auto& line : lines) {
    // The next search starts where ReadAttributes stopped, at the tag's '>' or at the line's end.
    for (std::size_t at = line.find('<'); at != std::string::npos; at = line.find('<', at)) {
      ++at;
      // The character after "input" must be whitespace, so both <inputs …> and a bare <input> are
      // passed over.
      if (!StartsWithNoCase(line, at, "input") || at + 5 >= line.size() || !IsSpace(line[at + 5])) {
        continue;
      }
      HiddenField field;
      bool hidden = false;
      at = ReadAttributes(line, at + 5, field, hidden);
      if (hidden && (!field.name.empty() || !field.id.empty())) fields.push_back(field);
    }
  }
  return fields;
}

// Every field's id is checked before any name, so a later field whose id is the key wins over an
// earlier field that only has that name; only the first match counts.
int HiddenNumber(const std::vector<HiddenField>& fields, const std::string& key) {
  for (const auto& field : fields) {
    if (field.id == key) return StrToIntDef(Trim(field.value), -1);
  }
  for (const auto& field : fields) {
    if (field.name == key) return StrToIntDef(Trim(field.value), -1);
  }
  return -1;
}

}  // namespace orvane
