/*
 * Reads a posted search form into a `SearchRequest` under strict rules. Each rule that fails
 * throws a `Problem` inside `Read`, and `ReadSearchRequest` turns it into an empty request with
 * the reason, so callers never see the exception.
 */
#include "standin/search_request.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace orvane::standin {
namespace {

struct Problem {
  std::string why;
};

// A field sent under its own name and its "sv_" twin must agree; the
// value is the one of the plain name, else of the twin, else null.
const std::string* Paired(const FormFields& form, std::string_view name) {
  const std::string* plain = form.Find(name);
  const std::string* saved = form.Find("sv_" + std::string(name));
  if (plain && saved && *plain != *saved) {
    throw Problem{std::string(name) + " and sv_" + std::string(name) + " differ"};
  }
  return plain ? plain : saved;
}

// Accepts only 1 to 6 ASCII digits, leading zeros included. At most 999999, the value always fits
// an int, so the from_chars result needs no check.
std::optional<int> Digits(std::string_view text) {
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

int RangedOrZero(const std::string* text, int low, int high, std::string_view name) {
  // Absent or empty means "any" (0). Any other text must be digits within low to high.
  if (!text || text->empty()) return 0;
  const std::optional<int> value = Digits(*text);
  if (!value || *value < low || *value > high) throw Problem{"bad " + std::string(name)};
  return *value;
}

SearchRequest Read(const FormFields& form) {
  SearchRequest request;
  const std::string* cmd = form.Find("CMD");
  if (!cmd || (*cmd != "next" && *cmd != "selectPage")) throw Problem{"CMD missing or unknown"};

  const std::string* page = form.Find("dispPage");
  const std::optional<int> pageNumber = page ? Digits(*page) : std::nullopt;
  if (!pageNumber || *pageNumber < 1) throw Problem{"dispPage missing or bad"};
  request.page = *pageNumber;
  static constexpr std::array<std::string_view, 5> kPageTwins = {
      "sv_dispPage", "pageListNo1", "pageListNo2", "sv_pageListNo1", "sv_pageListNo2"};
  for (const std::string_view twin : kPageTwins) {
    const std::string* value = form.Find(twin);
    // Twins are compared with the raw dispPage text, so "01" against "1" is rejected even though
    // both read as page 1.
    if (value && *value != *page) throw Problem{std::string(twin) + " differs from dispPage"};
  }
  if (*cmd == "next" && request.page != 1) throw Problem{"CMD=next asks for page 1 only"};

  const std::string* count = Paired(form, "dispCount");
  const std::optional<int> pageSize = count ? Digits(*count) : std::nullopt;
  if (!pageSize || *pageSize < 1) throw Problem{"dispCount missing or bad"};
  // Larger sizes are capped, not refused: dispCount 100 gives 50 rows.
  request.pageSize = std::min(*pageSize, kMaxPageSize);

  const std::string* ken = Paired(form, "kenCode");
  // The length check rejects "1" while accepting "01". The range 1 to 47 is checked next.
  if (ken && !ken->empty() && ken->size() != 2) throw Problem{"kenCode is not two digits"};
  request.prefecture = RangedOrZero(ken, 1, 47, "kenCode");

  if (const std::string* keyword = Paired(form, "keyWord")) request.keyword = *keyword;

  request.trade = RangedOrZero(Paired(form, "gyosyu"), 1, 29, "gyosyu");
  request.permitType = RangedOrZero(Paired(form, "gyosyuType"), 1, 2, "gyosyuType");
  // Trade and permit type are either both set or both 0, because the index filters on the pair.
  if ((request.trade == 0) != (request.permitType == 0)) {
    throw Problem{"gyosyu and gyosyuType go together"};
  }
  return request;
}

}  // namespace

SearchRequestRead ReadSearchRequest(const FormFields& form) {
  try {
    return {Read(form), {}};
  } catch (const Problem& problem) {
    return {std::nullopt, problem.why};
  }
}

}  // namespace orvane::standin
