#include "workbook_settings.h"

namespace orvane {
namespace {

constexpr std::string_view kSection = "Workbook";

}  // namespace

WorkbookSettings ReadWorkbookSection(const IniFile& ini) {
  WorkbookSettings settings;
  // -1 stands for "missing or not a number": both keep the default.
  const std::int32_t minister = ini.ReadInteger(kSection, "ExpiryDaysMinister", -1);
  if (minister >= 0) settings.expiryDaysMinister = minister;
  const std::int32_t prefecture = ini.ReadInteger(kSection, "ExpiryDaysPrefecture", -1);
  if (prefecture >= 0) settings.expiryDaysPrefecture = prefecture;
  return settings;
}

}  // namespace orvane
