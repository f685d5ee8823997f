/*
 * Works out, for each line of a harvest file, where the company's office is, who granted its
 * licence and which permits it holds, and keeps those facts compactly by licence. The free
 * functions read the line's fields by column. The office's prefecture comes from its address, or
 * else from the licence key or the authority's name. LicenceFacts::Add packs each line into a
 * LineFacts, with its key turned into a number, and notes whether the keys still arrive in order.
 * ForEachLicence sorts only when that order was broken, then hands out one run of lines per
 * licence.
 */
#include "licence_facts.h"

#include <algorithm>

#include "harvest/catalog.h"

namespace orvane {
namespace {

constexpr std::size_t kLicenceKeyColumn = 0;
constexpr std::size_t kAuthorityColumn = 4;
constexpr std::size_t kAddressColumn = 11;

// Returns the value of the first two characters when both are ASCII digits, and -1 otherwise; for
// example "13012345" gives 13, while "1" or "A1" gives -1. Any characters after the first two are
// ignored.
int TwoDigits(std::string_view key) {
  if (key.size() < 2 || key[0] < '0' || key[0] > '9' || key[1] < '0' || key[1] > '9') return -1;
  return (key[0] - '0') * 10 + (key[1] - '0');
}

}  // namespace

std::string_view AuthorityLabel(LicenceAuthority authority) {
  switch (authority) {
    case LicenceAuthority::Minister:
      return "大臣";
    case LicenceAuthority::Prefecture:
      return "知事";
    case LicenceAuthority::Unknown:
      break;
  }
  return {};
}

LicenceAuthority AuthorityOf(std::string_view licenceKey, std::string_view authorityName) {
  const int code = TwoDigits(licenceKey);
  // The key's digits decide before the name does: a key starting 00 means the minister whatever
  // the name says, and a two-digit code above kPrefectureCount falls through to the name.
  if (code == 0) return LicenceAuthority::Minister;
  if (code >= 1 && code <= kPrefectureCount) return LicenceAuthority::Prefecture;
  if (authorityName.find("大臣") != std::string_view::npos) return LicenceAuthority::Minister;
  if (authorityName.find("知事") != std::string_view::npos) return LicenceAuthority::Prefecture;
  return LicenceAuthority::Unknown;
}

// ASCII spaces are trimmed before ideographic spaces, so an ASCII space that comes after an
// ideographic one stays and blocks a match. The first name in PrefectureNames order that the
// address starts with wins, and its 1-based index is returned.
int PrefectureOfAddress(std::string_view address) {
  while (!address.empty() && address.front() == ' ') address.remove_prefix(1);
  // "　" (U+3000) before the address, as pages sometimes have it.
  while (address.substr(0, 3) == "\xE3\x80\x80") address.remove_prefix(3);
  const auto& names = PrefectureNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (address.substr(0, names[i].size()) == names[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

int OfficePrefecture(const HarvestFields& fields) {
  // The address comes first, so an office in 大阪府 that holds a 東京都知事 licence counts under 大阪府.
  if (const int byAddress = PrefectureOfAddress(fields[kAddressColumn]); byAddress != 0) {
    return byAddress;
  }
  const std::string_view key = fields[kLicenceKeyColumn];
  const std::string_view authority = fields[kAuthorityColumn];
  // A minister's licence with no recognised address gives 0: its 00 code names no prefecture.
  if (AuthorityOf(key, authority) != LicenceAuthority::Prefecture) return 0;
  const int code = TwoDigits(key);
  if (code >= 1 && code <= kPrefectureCount) return code;
  // Reached only when the key has no prefecture code. The authority's name starts with the
  // prefecture's name, so the address matcher reads it too.
  return PrefectureOfAddress(authority);  // 「東京都知事」
}

// Two bits per trade column. For example, column t = 2 holding 特定建設業 sets bit 5, and an empty
// value or any other value sets none.
std::uint64_t PermitBits(const HarvestFields& fields) {
  std::uint64_t bits = 0;
  for (std::size_t t = 0; t < kPermitColumnCount; ++t) {
    const std::string& permit = fields[kFirstPermitColumn + t];
    if (permit == "一般建設業") bits |= std::uint64_t{1} << (2 * t);
    if (permit == "特定建設業") bits |= std::uint64_t{1} << (2 * t + 1);
  }
  return bits;
}

// `expiry` comes from the caller and is kNoDay when the period could not be read.
void LicenceFacts::Add(const HarvestLine& line, std::int32_t expiry) {
  const HarvestFields& f = line.fields;
  LineFacts facts;
  facts.licence = LicenceNumber(f[kLicenceKeyColumn]);
  facts.offset = line.offset;
  facts.permits = PermitBits(f);
  facts.number = static_cast<std::int32_t>(line.number);
  facts.expiry = expiry;
  // OfficePrefecture returns 0 to kPrefectureCount, which fits in a byte.
  facts.prefecture = static_cast<std::uint8_t>(OfficePrefecture(f));
  facts.authority = AuthorityOf(f[kLicenceKeyColumn], f[kAuthorityColumn]);
  // A line counts as the main office when its office page URL column is empty.
  facts.mainOffice = f[kOfficePageUrlColumn].empty();
  // Equal keys leave sorted_ set, because appending keeps them in call order. Once any key is
  // lower than the one before, ForEachLicence has to sort.
  if (!lines_.empty() && lines_.back().licence > facts.licence) sorted_ = false;
  lines_.push_back(facts);
}

// Keys of up to 15 digits are their digits' value with their count above
// it, so that 00644679 and 644679 stay apart and same-length keys keep
// their order. Any other key gets a number of its own, past all of those.
std::uint64_t LicenceFacts::LicenceNumber(std::string_view key) {
  if (!key.empty() && key.size() <= 15 &&
      std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::uint64_t value = 0;
    for (const char c : key) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // 15 digits are below 10^15, which is less than 2^50, so the value stays under bit 52 and the
    // length sits above it. For example, "00644679" gives (8 << 52) | 644679, while "644679" gives
    // (6 << 52) | 644679.
    return (static_cast<std::uint64_t>(key.size()) << 52) | value;
  }
  // try_emplace leaves an existing entry alone, so a repeated key gets the number it was first
  // given. New keys get bit 63 plus the map's size, which sorts them after all digit keys, in the
  // order they were first seen; the empty key lands here too.
  const auto [it, added] =
      otherKeys_.try_emplace(std::string(key), (std::uint64_t{1} << 63) | otherKeys_.size());
  return it->second;
}

// With no lines, `each` is never called. The sorted order is kept, so a later call skips the sort
// unless Add breaks the order again.
void LicenceFacts::ForEachLicence(const std::function<void(std::span<const LineFacts>)>& each) {
  if (!sorted_) {
    // In place (a stable sort would take a second copy of the lines); the
    // line number keeps file order within a licence.
    std::sort(lines_.begin(), lines_.end(), [](const LineFacts& a, const LineFacts& b) {
      return a.licence != b.licence ? a.licence < b.licence : a.number < b.number;
    });
    sorted_ = true;
  }
  for (std::size_t begin = 0; begin < lines_.size();) {
    std::size_t end = begin + 1;
    while (end < lines_.size() && lines_[end].licence == lines_[begin].licence) ++end;
    each(std::span<const LineFacts>(lines_.data() + begin, end - begin));
    begin = end;
  }
}

}  // namespace orvane
