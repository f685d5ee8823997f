// How the workbook is made: the [Workbook] section of the settings file.
// The program only reads it.
#pragma once

#include "web/ini_file.h"

namespace orvane {

struct WorkbookSettings {
  static constexpr int kDefaultMinisterDays = 180;
  static constexpr int kDefaultPrefectureDays = 90;

  // A licence shows among those about to end when its period ends within
  // this many days of the harvest: the minister's licences are renewed
  // through a longer procedure, so they are shown earlier.
  int expiryDaysMinister = kDefaultMinisterDays;
  int expiryDaysPrefecture = kDefaultPrefectureDays;
};

// ExpiryDaysMinister and ExpiryDaysPrefecture. A missing value, or one
// that is not a whole number of 0 or more, keeps the default.
WorkbookSettings ReadWorkbookSection(const IniFile& ini);

}  // namespace orvane
