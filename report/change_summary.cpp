/*
 * Builds the sentences that tell the user how two harvests compare: a day written as yyyy/mm/dd,
 * the counts of new, gone and changed companies with their thousands grouped, and the text used
 * when there is no earlier harvest.
 */
#include "change_summary.h"

#include <cstdio>

#include "web/byte_text.h"

namespace orvane {

std::string DayText(std::chrono::year_month_day day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02u/%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

std::string SummaryText(const ChangeSummary& summary, std::chrono::year_month_day previous) {
  std::string text = "前回（" + DayText(previous) + "）から 新規 " +
                     GroupThousands(summary.added.companies) + "社・消滅 " +
                     GroupThousands(summary.gone.companies) + "社・変更 " +
                     GroupThousands(summary.changed.companies) + "社";
  // Each unseen-column note goes on a line of its own, after the counts.
  for (const auto& note : summary.unseen) text += "\n" + note;
  return text;
}

std::string FirstHarvestText() { return "初回の取得のため、前回との比較はありません"; }

}  // namespace orvane
