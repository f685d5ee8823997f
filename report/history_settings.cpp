#include "history_settings.h"

namespace orvane {
namespace {

constexpr std::string_view kSection = "History";

}  // namespace

HistoryLimits ReadHistorySection(const IniFile& ini) {
  HistoryLimits limits;
  // -1 stands for "missing or not a number": both keep the default.
  const std::int32_t keep = ini.ReadInteger(kSection, "HistoryKeep", -1);
  if (keep >= 0) limits.keep = keep;
  const std::int32_t maxMiB = ini.ReadInteger(kSection, "HistoryMaxMiB", -1);
  if (maxMiB >= 0) limits.maxBytes = static_cast<std::uint64_t>(maxMiB) << 20;
  return limits;
}

}  // namespace orvane
