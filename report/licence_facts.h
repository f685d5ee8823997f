// What the workbook keeps of each line of a harvest file once the line has
// been written to the list sheet: enough to pick one line per company, to
// see when its licence ends, and to count companies by prefecture and
// trade, in a few bytes a line.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "harvest_file.h"

namespace orvane {

enum class LicenceAuthority : std::uint8_t { Unknown, Minister, Prefecture };

// 大臣, 知事, or empty.
std::string_view AuthorityLabel(LicenceAuthority authority);

// The authority by the licence key's first two digits (00 the minister,
// 01 to 47 a prefecture); for a key that does not say, by the authority's
// name (国土交通大臣, 東京都知事).
LicenceAuthority AuthorityOf(std::string_view licenceKey, std::string_view authorityName);

// 1 to 47 for an address that starts with a prefecture's name, else 0.
int PrefectureOfAddress(std::string_view address);

// The prefecture of a line's office: the one its address starts with, or
// else the one that granted a prefecture's licence; 0 when neither tells.
int OfficePrefecture(const HarvestFields& fields);

// Permit bits of a line: bit 2t for a general permit of trade t (0..28),
// bit 2t + 1 for a specific one.
std::uint64_t PermitBits(const HarvestFields& fields);

inline constexpr std::int32_t kNoDay = INT32_MIN;

struct LineFacts {
  std::uint64_t licence = 0;     // The licence key as a number (see LicenceFacts).
  std::uint64_t offset = 0;      // Of the line in the file, to read it again.
  std::uint64_t permits = 0;     // PermitBits.
  std::int32_t number = 0;       // Of the line in the file.
  std::int32_t expiry = kNoDay;  // Last day of the licence's period, days since 1970-01-01.
  std::uint8_t prefecture = 0;   // OfficePrefecture.
  LicenceAuthority authority = LicenceAuthority::Unknown;
  bool mainOffice = false;  // The line names the company's main office.
};
static_assert(sizeof(LineFacts) <= 40);

// The facts of every line, grouped by licence when asked. 40 bytes a line
// (21 MB for a whole-country file of 530,000 lines), plus the text of keys
// that are not plain digits.
class LicenceFacts {
 public:
  void Add(const HarvestLine& line, std::int32_t expiry);
  std::size_t Lines() const { return lines_.size(); }

  // Calls `each` with the lines of one licence at a time, in file order
  // within a licence, licences in the order of their keys.
  void ForEachLicence(const std::function<void(std::span<const LineFacts>)>& each);

 private:
  std::uint64_t LicenceNumber(std::string_view key);

  std::vector<LineFacts> lines_;
  std::unordered_map<std::string, std::uint64_t> otherKeys_;
  bool sorted_ = true;
};

}  // namespace orvane
