/*
 * Turns names as people type them into the catalog's prefecture numbers and category positions,
 * and suggests the nearest names when nothing matches. FoldName puts both sides into one
 * comparable form: ASCII for full-width forms, lower case, and no spaces at either end. The
 * matchers try a plain number first, then exact folded names. The Nearest helpers wrap catalog
 * names as Candidates and rank them by edit distance over code points, with a fragment rule for
 * partial names. All text is handled as UTF-8, decoded by CodePoints and encoded again by Utf8.
 */
#include "name_match.h"

#include <algorithm>
#include <numeric>

#include "harvest/catalog.h"

namespace orvane::cli {
namespace {

// Code points of UTF-8 text; a byte that starts no valid sequence stands
// for itself, so that broken input still compares as something.
std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three
    // and 11110xxx four. A continuation byte, or one from 0xF8 up, gives 0.
    const int length = byte < 0x80         ? 1
                       : (byte >> 5) == 6  ? 2
                       : (byte >> 4) == 14 ? 3
                       : (byte >> 3) == 30 ? 4
                                           : 0;
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    // The lead byte's payload bits start the code point and each continuation byte adds six more.
    // For example, E6 9D B1 gives 0x6, then 0x19D, then 0x6771.
    char32_t point = length == 1   ? byte
                     : length == 2 ? (byte & 0x1F)
                     : length == 3 ? (byte & 0x0F)
                                   : (byte & 0x07);
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    // A truncated or broken sequence keeps only its first byte, as a code point from 0x80 to 0xFF,
    // and decoding resumes at the next byte.
    if (!valid) {
      out.push_back(byte);
      ++i;
      continue;
    }
    out.push_back(point);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// Encodes by range into one to four bytes. A stray byte that CodePoints kept as U+0080..U+00FF
// comes out as two bytes, so text with broken sequences does not get its original bytes back.
std::string Utf8(std::u32string_view points) {
  std::string out;
  for (const char32_t c : points) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// A name shown in a suggestion, and the spellings it is compared under.
struct Candidate {
  std::string shown;
  std::vector<std::string> spellings;  // Folded.
};

std::vector<std::string> Nearest(std::string_view text, const std::vector<Candidate>& candidates) {
  const std::string folded = FoldName(text);
  const std::size_t length = CodePoints(folded).size();
  // A typo or two, more in a long name; a fragment of a name counts too.
  const std::size_t near = std::max<std::size_t>(1, length / 3);
  struct Scored {
    std::size_t distance;
    std::size_t order;
  };
  std::vector<Scored> scored;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    std::size_t best = std::string::npos;
    bool fragment = false;
    for (const auto& spelling : candidates[i].spellings) {
      best = std::min(best, EditDistance(folded, spelling));
      // The fragment rule needs an input of at least two code points. "建築" is found inside
      // "建築工事業", so it qualifies although its distance is 3. It is shown only if no closer
      // candidate qualifies.
      fragment = fragment || (length >= 2 && spelling.find(folded) != std::string::npos);
    }
    if (best <= near || fragment) scored.push_back({best, i});
  }
  // The stable sort keeps candidate order among equal distances, so ties come out in catalog
  // order.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.distance < b.distance; });
  constexpr std::size_t kShown = 3;
  std::vector<std::string> names;
  for (const auto& s : scored) {
    // The nearest ones only: a far name beside a near one is noise.
    if (s.distance > scored.front().distance) break;
    const std::string& name = candidates[s.order].shown;
    // One shown name can stand for several candidates, so it is listed only once.
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    if (names.size() == kShown) break;
  }
  return names;
}

// The prefecture's name without 都, 府 or 県; 北海道 keeps its 道.
std::string ShortPrefecture(std::string_view name) {
  for (const std::string_view suffix : {"都", "府", "県"}) {
    // Strips at most one suffix, and never the whole name, so "都" alone stays as it is. 東京都 gives
    // 東京 and 京都府 gives 京都.
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
      return std::string(name.substr(0, name.size() - suffix.size()));
    }
  }
  return std::string(name);
}

}  // namespace

std::string FoldName(std::string_view text) {
  std::u32string points = CodePoints(text);
  for (char32_t& c : points) {
    // The full-width block U+FF01..U+FF5E shifts down to ASCII 0x21..0x7E, so （ becomes ( and １
    // becomes 1. The upper-case step comes after the shift, so a full-width Ａ ends as "a".
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c == 0x3000) c = U' ';
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  }
  const std::size_t first = points.find_first_not_of(U' ');
  if (first == std::u32string::npos) return {};
  // Only ASCII spaces are trimmed, after the ideographic space has become one; inner spaces stay.
  // Text made only of spaces folds to empty.
  return Utf8(std::u32string_view(points).substr(first, points.find_last_not_of(U' ') - first + 1));
}

std::optional<int> ReadNumber(std::string_view text, int low, int high) {
  const std::string folded = FoldName(text);
  // At most nine digits keeps value * 10 within int. Signs, inner spaces and empty text are
  // rejected, while leading zeros are accepted, so "０１３" reads as 13.
  if (folded.empty() || folded.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : folded) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  const std::u32string x = CodePoints(a);
  const std::u32string y = CodePoints(b);
  std::vector<std::size_t> row(y.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= x.size(); ++i) {
    // A single row holds the previous row's distances; diagonal carries the entry that row[j - 1]
    // had before it was overwritten. For example, "東京" against "東京都" gives 1.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

std::optional<int> MatchPrefecture(std::string_view text) {
  // A number wins over a name, so "13" is read as prefecture 13 before any name is compared.
  if (const auto number = ReadNumber(text, 1, kPrefectureCount)) return number;
  const std::string folded = FoldName(text);
  const auto& names = PrefectureNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (folded == names[i] || folded == ShortPrefecture(names[i])) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

std::vector<int> MatchCategory(std::string_view text) {
  if (const auto number = ReadNumber(text, 0, kCategoryCount - 1)) return {*number};
  const std::string folded = FoldName(text);
  const auto& trades = TradeNames();
  for (std::size_t k = 0; k < trades.size(); ++k) {
    // Assumes the category list holds each trade twice in a row, general at 2k and specific at 2k
    // + 1. A bare trade returns both, and a (一般) or (特定) prefix, with or without brackets, returns
    // one. The first trade that matches decides.
    const int general = 2 * static_cast<int>(k);
    const std::string trade(trades[k]);
    if (folded == trade) return {general, general + 1};
    if (folded == "(一般)" + trade || folded == "一般" + trade) return {general};
    if (folded == "(特定)" + trade || folded == "特定" + trade) return {general + 1};
  }
  return {};
}

std::vector<std::string> NearestPrefectures(std::string_view text) {
  std::vector<Candidate> candidates;
  for (const auto name : PrefectureNames()) {
    candidates.push_back({std::string(name), {std::string(name), ShortPrefecture(name)}});
  }
  return Nearest(text, candidates);
}

std::vector<std::string> NearestCategories(std::string_view text) {
  std::vector<Candidate> candidates;
  for (const auto trade : TradeNames())
    candidates.push_back({std::string(trade), {std::string(trade)}});
  // Trades come before category texts, so on equal distance a trade name is suggested first.
  for (const auto& category : CategoryTexts())
    candidates.push_back({category, {FoldName(category)}});
  return Nearest(text, candidates);
}

std::vector<std::string> NearestNames(std::string_view text,
                                      const std::vector<std::string>& names) {
  std::vector<Candidate> candidates;
  for (const auto& name : names) candidates.push_back({name, {FoldName(name)}});
  return Nearest(text, candidates);
}

}  // namespace orvane::cli
