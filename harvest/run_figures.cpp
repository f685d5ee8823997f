#include "harvest/run_figures.h"

#include <algorithm>
#include <cmath>

#include "web/byte_text.h"
#include "web/cp932.h"

namespace orvane {
namespace {

// Requests and time before the estimate means anything.
constexpr long long kRequestsBeforeEstimate = 10;
constexpr std::chrono::seconds kTimeBeforeEstimate{60};

}  // namespace

long long SecondsLeft(const RunPace& pace) {
  if (pace.requests < kRequestsBeforeEstimate || pace.elapsed < kTimeBeforeEstimate ||
      pace.searchesStarted <= 0 || pace.pageSize <= 0) {
    return -1;
  }
  const double perRequest =
      static_cast<double>(pace.elapsed.count()) / 1000.0 / static_cast<double>(pace.requests);
  // A row takes a detail page, for a branch an office page too, fewer when
  // the company was read before; measured once rows were read.
  const double perRow =
      pace.rowsRead > 0 ? static_cast<double>(pace.rowRequests) / static_cast<double>(pace.rowsRead)
                        : 1.0;
  const double pagePerRow = 1.0 / pace.pageSize;
  const int rowsLeft = std::max(pace.currentHits - pace.currentRows, 0);
  double requests = rowsLeft * (perRow + pagePerRow);
  // Searches not started yet are taken to be like the ones started.
  const int notStarted = std::max(pace.searches - pace.searchesBefore - 1, 0);
  const double hitsPerSearch =
      static_cast<double>(pace.hitsStarted) / static_cast<double>(pace.searchesStarted);
  requests += notStarted * (1.0 + hitsPerSearch * (perRow + pagePerRow));
  return static_cast<long long>(std::llround(requests * perRequest));
}

std::string TimeLeftText(long long seconds) {
  const long long minutes = std::max<long long>((seconds + 59) / 60, 1);
  if (minutes < 60)
    return Cp932Literal("約") + IntToStr(static_cast<int>(minutes)) + Cp932Literal("分");
  return Cp932Literal("約") + IntToStr(static_cast<int>(minutes / 60)) + Cp932Literal("時間") +
         IntToStr(static_cast<int>(minutes % 60)) + Cp932Literal("分");
}

std::string DurationText(long long seconds) {
  seconds = std::max<long long>(seconds, 0);
  if (seconds < 60) return IntToStr(static_cast<int>(seconds)) + Cp932Literal("秒");
  const long long minutes = seconds / 60;
  if (minutes < 60) return IntToStr(static_cast<int>(minutes)) + Cp932Literal("分");
  return IntToStr(static_cast<int>(minutes / 60)) + Cp932Literal("時間") +
         IntToStr(static_cast<int>(minutes % 60)) + Cp932Literal("分");
}

std::string SummaryText(int lines, int companies, long long requests, long long seconds) {
  return Cp932Literal("完了：") + GroupThousands(lines) + Cp932Literal("件（") +
         GroupThousands(companies) + Cp932Literal("社）・要求 ") + GroupThousands(requests) +
         Cp932Literal("回・") + DurationText(seconds);
}

}  // namespace orvane
