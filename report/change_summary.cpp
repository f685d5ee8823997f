#include "change_summary.h"

#include <cstdio>

#include "web/byte_text.h"

namespace orvane {

std::string SummaryText(const ChangeSummary& summary, std::chrono::year_month_day previous) {
  char date[32];
  std::snprintf(date, sizeof date, "%04d/%02u/%02u", static_cast<int>(previous.year()),
                static_cast<unsigned>(previous.month()), static_cast<unsigned>(previous.day()));
  std::string text = std::string("前回（") + date + "）から 新規 " +
                     GroupThousands(summary.added.companies) + "社・消滅 " +
                     GroupThousands(summary.gone.companies) + "社・変更 " +
                     GroupThousands(summary.changed.companies) + "社";
  for (const auto& note : summary.unseen) text += "\n" + note;
  return text;
}

std::string FirstHarvestText() { return "初回の取得のため、前回との比較はありません"; }

}  // namespace orvane
