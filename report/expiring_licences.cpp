/*
 * Picks, for each licence, the line to show and its expiry day. It keeps those whose days left
 * fall within the limit of the licence's authority, and returns them soonest first.
 */
#include "expiring_licences.h"

#include <algorithm>

namespace orvane {

std::vector<ExpiringLicence> FindExpiringLicences(LicenceFacts& facts, std::chrono::sys_days today,
                                                  const WorkbookSettings& settings) {
  const auto todayNumber = static_cast<std::int64_t>(today.time_since_epoch().count());
  std::vector<ExpiringLicence> found;
  facts.ForEachLicence([&](std::span<const LineFacts> lines) {
    const auto main =
        std::find_if(lines.begin(), lines.end(), [](const LineFacts& l) { return l.mainOffice; });
    const LineFacts& shown = main != lines.end() ? *main : lines.front();
    std::int32_t expiry = shown.expiry;
    // When the shown line has no expiry, the first dated line of the licence supplies it; a
    // licence with no dated line is left out.
    if (expiry == kNoDay) {
      const auto dated = std::find_if(lines.begin(), lines.end(),
                                      [](const LineFacts& l) { return l.expiry != kNoDay; });
      if (dated == lines.end()) return;
      expiry = dated->expiry;
    }
    // This is the longer limit, used when the authority is neither Minister nor Prefecture.
    int limit = std::max(settings.expiryDaysMinister, settings.expiryDaysPrefecture);
    if (shown.authority == LicenceAuthority::Minister) limit = settings.expiryDaysMinister;
    if (shown.authority == LicenceAuthority::Prefecture) limit = settings.expiryDaysPrefecture;
    const std::int64_t left = expiry - todayNumber;
    // For example, with a limit of 90, an expiry 91 days away is dropped, one 90 days away is
    // kept, and an ended licence (left negative) is always kept.
    if (left > limit) return;
    found.push_back(
        {expiry, static_cast<std::int32_t>(left), shown.number, shown.offset, shown.licence});
  });
  std::sort(found.begin(), found.end(), [](const ExpiringLicence& a, const ExpiringLicence& b) {
    // Licences with the same expiry are ordered by licence key.
    return a.expiry != b.expiry ? a.expiry < b.expiry : a.licence < b.licence;
  });
  return found;
}

}  // namespace orvane
