/*
 * Reads the [Service] keys into a ServiceSettings. Each key falls back to the default that
 * ServiceSettings starts with when it is missing, empty or out of range. ReadServiceHours,
 * ReadReuseDays and ReadEstimateFirst each read one more key of the same section.
 */
#include "service_section.h"

#include "harvest/company_reuse.h"
#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {
namespace {

constexpr std::string_view kSection = "Service";

}  // namespace

ServiceSettings ReadServiceSection(const IniFile& ini, const std::filesystem::path& baseDir) {
  ServiceSettings service;
  const std::string host = Trim(ini.ReadString(kSection, "Host", ""));
  if (!host.empty()) service.host = host;
  service.pauseMs = ini.ReadInteger(kSection, "PauseMs", service.pauseMs);
  const int patience =
      ini.ReadInteger(kSection, "PatienceMin", static_cast<int>(service.patience.count()));
  // A negative PatienceMin keeps the default; 0 is accepted.
  if (patience >= 0) service.patience = std::chrono::minutes(patience);
  // The file is code page 932 text; file names on this system are UTF-8.
  const std::string caFile = Cp932ToUtf8(Trim(ini.ReadString(kSection, "CaFile", ""))).text;
  // A relative CaFile is joined to baseDir; an absolute one replaces baseDir under
  // std::filesystem's operator/.
  if (!caFile.empty()) service.caFile = (baseDir / caFile).string();
  return service;
}

std::optional<RunHours> ReadServiceHours(const IniFile& ini) {
  return ReadRunHours(Trim(ini.ReadString(kSection, "Hours", "")));
}

int ReadReuseDays(const IniFile& ini) {
  const int days = ini.ReadInteger(kSection, "ReuseDays", 0);
  // Anything from 1 to kMaxReuseDays passes; 0, negatives and larger values all give 0.
  return days > 0 && days <= kMaxReuseDays ? days : 0;
}

// A missing key reads as 1, so estimating is the default.
bool ReadEstimateFirst(const IniFile& ini) { return ini.ReadInteger(kSection, "Estimate", 1) != 0; }

}  // namespace orvane
