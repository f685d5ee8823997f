// The hours of the day a run may ask the service in: reading them, where
// a time falls, how long work takes with the hours between, and a page
// asked for outside them, which waits for them without spending patience.
#include "harvest/run_hours.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "harvest/page_requester.h"
#include "harvest_fakes.h"
#include "sjis.h"

namespace orvane {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using Clock = std::chrono::system_clock;

class RunHoursTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz) savedTz_ = tz;
    hadTz_ = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", savedTz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  // 2026-12-13 at `hour`:`minute` UTC.
  static Clock::time_point At(int hour, int minute = 0) {
    return Clock::from_time_t(1'765'584'000) + hours(hour) + minutes(minute);
  }

 private:
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(RunHoursTest, ReadsTwoHoursThatDiffer) {
  struct Row {
    const char* text;
    std::optional<std::pair<int, int>> hours;
  };
  const Row rows[] = {
      {"22-7", {{22, 7}}}, {"7-22", {{7, 22}}}, {"0-24", {{0, 24}}},
      {"24-7", {{0, 7}}},  {"7-7", {}},         {"25-3", {}},
      {"a-b", {}},         {"22", {}},          {"", {}},
      {"-7", {}},          {"22-", {}},         {"122-7", {}},
  };
  for (const Row& row : rows) {
    const auto read = ReadRunHours(row.text);
    ASSERT_EQ(read.has_value(), row.hours.has_value()) << row.text;
    if (read) {
      EXPECT_EQ(read->start, row.hours->first) << row.text;
      EXPECT_EQ(read->end, row.hours->second) << row.text;
    }
  }
}

TEST_F(RunHoursTest, TellsWhereATimeFallsAndHowLongWorkTakes) {
  const RunHours night{22, 7};
  EXPECT_TRUE(night.Contains(At(23)));
  EXPECT_TRUE(night.Contains(At(6, 59)));
  EXPECT_FALSE(night.Contains(At(7)));
  EXPECT_FALSE(night.Contains(At(21, 59)));
  EXPECT_TRUE(night.Contains(At(22)));
  EXPECT_EQ(night.NextStart(At(12)), At(22));
  EXPECT_EQ(night.NextStart(At(23)), At(23));
  EXPECT_EQ(HourText(At(22)), "22:00");
  // An hour of work from 21:00 ends at 23:00; from 06:30 it takes half an
  // hour, the day, and half an hour of the next night.
  EXPECT_EQ(night.WallSeconds(3600, At(21)), 2 * 3600);
  EXPECT_EQ(night.WallSeconds(3600, At(6, 30)), 16 * 3600);
  const RunHours day{9, 17};
  EXPECT_TRUE(day.Contains(At(9)));
  EXPECT_FALSE(day.Contains(At(17)));
  EXPECT_EQ(day.WallSeconds(10 * 3600, At(9)), 24 * 3600 + 2 * 3600);
}

// Steady and wall clocks that move together, only when the requester waits.
class FakeDay : public Pauser {
 public:
  explicit FakeDay(Clock::time_point wall) : wall_(wall) {}
  bool Pause(std::chrono::milliseconds duration) override {
    steady_ += duration;
    wall_ += duration;
    return stopAfter_ < 0 || --stopAfter_ > 0;
  }
  std::chrono::steady_clock::time_point Steady() const { return steady_; }
  Clock::time_point Wall() const { return wall_; }
  void StopAfter(int pauses) { stopAfter_ = pauses; }

 private:
  std::chrono::steady_clock::time_point steady_{};
  Clock::time_point wall_;
  int stopAfter_ = -1;
};

TEST_F(RunHoursTest, APageAskedForOutsideTheHoursWaitsForThemWithoutSpendingPatience) {
  test::Sandbox sandbox;
  FakeDay day(At(12));
  PageRequester::Settings settings;
  settings.tempFile = sandbox.TempFile();
  settings.pause = std::chrono::milliseconds(0);
  settings.patience = minutes(1);
  settings.hours = RunHours{22, 7};
  PageRequester requester(
      settings, day, [&] { return day.Steady(); }, [&] { return day.Wall(); });
  std::vector<std::string> told;
  requester.onOutOfHours = [&](std::optional<Clock::time_point> opens) {
    told.push_back(opens ? HourText(*opens) : "over");
  };
  Clock::time_point askedAt{};
  int attempts = 0;
  const auto send = [&] {
    ++attempts;
    if (!requester.Turn()) {
      FetchResult stopped;
      stopped.outcome = FetchOutcome::Aborted;
      return stopped;
    }
    askedAt = day.Wall();
    FetchResult result;
    result.outcome = FetchOutcome::Stored;
    result.status = attempts == 1 ? 503 : 200;
    std::ofstream(settings.tempFile, std::ios::binary) << test::Sj(
        "<th>許可番号</th>\n<td>東京都知事 第1号</td>\n<th>商号又は名称</th>\n"
        "<td><p>カナ</p>株式会社</td>\n</html>\n");
    requester.Ended(result);
    return result;
  };
  // Ten hours outside the hours, then a 503: the patience of a minute is
  // all there for it.
  EXPECT_EQ(requester.Request(send, PageKind::Company).outcome, PageOutcome::Page);
  EXPECT_EQ(told, (std::vector<std::string>{"22:00", "over"}));
  EXPECT_TRUE(settings.hours->Contains(askedAt));

  // A stop while waiting for the hours is a stop.
  FakeDay again(At(12));
  again.StopAfter(3);
  PageRequester waiting(
      settings, again, [&] { return again.Steady(); }, [&] { return again.Wall(); });
  const auto ask = [&] {
    FetchResult result;
    result.outcome = waiting.Turn() ? FetchOutcome::Stored : FetchOutcome::Aborted;
    return result;
  };
  EXPECT_EQ(waiting.Request(ask, PageKind::Company).outcome, PageOutcome::Stopped);
}

}  // namespace
}  // namespace orvane
