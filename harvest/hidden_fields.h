// The hidden inputs of a page: the numbers a result page repeats there,
// and the form a detail page posts for its office page.
#pragma once

#include <string>
#include <vector>

#include "harvest/page_scan.h"

namespace orvane {

struct HiddenField {
  std::string name;
  std::string id;
  std::string value;  // As written in the page, references not decoded.
};

// Every <input type="hidden" …> of the page, in page order. Attribute names
// are matched ignoring case; values may be quoted either way or bare.
std::vector<HiddenField> ScanHiddenFields(const PageLines& lines);

// The value of the hidden field whose id (or, failing that, name) is `key`
// read as a whole number, or -1.
int HiddenNumber(const std::vector<HiddenField>& fields, const std::string& key);

}  // namespace orvane
