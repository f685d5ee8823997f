// The [Workbook] section: the days before a licence ends that put it among
// those about to end, and values that fall back to the defaults.
#include "report/workbook_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "harvest_fakes.h"

namespace orvane::test {
namespace {

TEST(ReadWorkbookSection, ReadsTheLimitsAndFallsBackOnBadValues) {
  struct Case {
    const char* text;
    int minister;
    int prefecture;
  };
  constexpr std::array cases{
      Case{"", 180, 90},
      Case{"[Workbook]\r\nExpiryDaysMinister=200\r\nExpiryDaysPrefecture=120\r\n", 200, 120},
      Case{"[workbook]\r\nexpirydaysprefecture = 0 \r\n", 180, 0},
      Case{"[Workbook]\r\nExpiryDaysMinister=-1\r\nExpiryDaysPrefecture=soon\r\n", 180, 90},
      Case{"[Workbook]\r\nExpiryDaysMinister=\r\nExpiryDaysPrefecture=9.5\r\n", 180, 90},
      Case{"[History]\r\nExpiryDaysMinister=30\r\n", 180, 90},  // Another section's key.
  };
  Sandbox sandbox;
  const auto file = sandbox.Dir() / "vux.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    const WorkbookSettings settings = ReadWorkbookSection(IniFile(file));
    EXPECT_EQ(settings.expiryDaysMinister, c.minister);
    EXPECT_EQ(settings.expiryDaysPrefecture, c.prefecture);
  }
}

}  // namespace
}  // namespace orvane::test
