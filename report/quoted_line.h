// One line of fields that are each enclosed in double quotes, separated by
// single commas, a quote inside a field doubled: the line format of the
// harvest file and of the change file.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "harvest/company_record.h"

namespace orvane {

// A field as it stands between its quotes, doubled quotes still doubled.
struct QuotedField {
  std::string_view text;
  bool doubledQuotes = false;

  // The field's text with each doubled quote made single.
  void CopyTo(std::string& out) const;
};

enum class QuotedLineFault { None, Unquoted, Unterminated, StrayQuote, FieldCount };

struct QuotedLineSplit {
  QuotedLineFault fault = QuotedLineFault::None;
  // The 1-based field at fault; for FieldCount, and on success, the number
  // of fields.
  int field = 0;
};

// Splits a line without its line end into exactly fields.size() fields
// (the 49 of a harvest line, the 10 of a change file line). Structure
// only: the bytes of a field are not looked at, so this holds for code
// page 932 (whose second bytes are never a quote or a comma) as well as
// for UTF-8.
QuotedLineSplit SplitQuotedLine(std::string_view line, std::span<QuotedField> fields);

}  // namespace orvane
