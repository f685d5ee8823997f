// The [History] section: its two limits, their defaults, and values that
// fall back to them.
#include "report/history_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "harvest_fakes.h"

namespace orvane::test {
namespace {

TEST(ReadHistorySection, ReadsTheLimitsAndFallsBackOnBadValues) {
  struct Case {
    const char* text;
    int keep;
    std::uint64_t maxMiB;
  };
  constexpr std::array cases{
      Case{"", 12, 2048}, Case{"[History]\r\nHistoryKeep=3\r\nHistoryMaxMiB=100\r\n", 3, 100},
      Case{"[history]\r\nhistorykeep = 5 \r\n", 5, 2048},               // Any letter case, spaces.
      Case{"[History]\r\nHistoryKeep=0\r\nHistoryMaxMiB=0\r\n", 0, 0},  // Keep none.
      Case{"[History]\r\nHistoryKeep=-1\r\nHistoryMaxMiB=-5\r\n", 12, 2048},
      Case{"[History]\r\nHistoryKeep=many\r\nHistoryMaxMiB=1.5\r\n", 12, 2048},
      Case{"[History]\r\nHistoryKeep=\r\nHistoryMaxMiB=99999999999\r\n", 12, 2048},
      // Larger than 2 GiB does not wrap around.
      Case{"[History]\r\nHistoryMaxMiB=2147483647\r\n", 12, 2147483647},
      Case{"[Service]\r\nHistoryKeep=3\r\n", 12, 2048},  // Another section's key.
  };
  Sandbox sandbox;
  const auto file = sandbox.Dir() / "vux.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    const HistoryLimits limits = ReadHistorySection(IniFile(file));
    EXPECT_EQ(limits.keep, c.keep);
    EXPECT_EQ(limits.maxBytes, c.maxMiB << 20);
  }
}

}  // namespace
}  // namespace orvane::test
