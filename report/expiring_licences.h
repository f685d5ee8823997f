// The licences whose period ends soon after the harvest, or has ended:
// what offices that help companies renew work from.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "licence_facts.h"
#include "workbook_settings.h"

namespace orvane {

struct ExpiringLicence {
  std::int32_t expiry = 0;    // Days since 1970-01-01.
  std::int32_t daysLeft = 0;  // Negative once it has ended.
  std::int32_t number = 0;    // The company's line to show, and where it is.
  std::uint64_t offset = 0;
  std::uint64_t licence = 0;
};

// One entry per licence whose period ends at most the authority's number
// of days after `today` (exactly that many days still counts), ended
// licences included; soonest first, then by licence key. A licence whose
// authority cannot be told is held to the longer of the two limits. The
// line shown is the company's first main-office line, else its first line.
std::vector<ExpiringLicence> FindExpiringLicences(LicenceFacts& facts, std::chrono::sys_days today,
                                                  const WorkbookSettings& settings);

}  // namespace orvane
