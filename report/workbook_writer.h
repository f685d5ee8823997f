// A workbook made from a finished harvest file, for people who work in a
// spreadsheet:
//
// - 一覧 (一覧（途中） for a run that did not end complete): the file's 49
//   columns as text cells, so that no key loses its zeros and no postcode
//   turns into a date, then values made from them that sort and sum: the
//   licence's first and last day, the days left, the capital in yen and
//   whether the minister or a prefecture granted the licence;
// - 期限間近: one row per company whose licence ends soon (or has ended),
//   soonest first;
// - 集計: companies per prefecture and trade, with a chart;
// - 変更: the change file of the same harvest, when there is one.
//
// The file appears whole or not at all: it is written under another name
// beside and renamed into place when complete.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "harvest_file.h"
#include "workbook_settings.h"

namespace orvane {

struct WorkbookInput {
  std::filesystem::path harvestFile;  // Code page 932, or UTF-8 after a byte-order mark.
  std::filesystem::path changeFile;   // Empty: no 変更 sheet.
  // The days left are counted from this day.
  std::chrono::year_month_day harvestDate{};
  bool complete = true;
  WorkbookSettings settings;
  // Rows a sheet takes before its table goes on in the next sheet: the
  // spreadsheet's limit, or fewer to try it on small files.
  std::uint32_t maxSheetRows = 1048576;
};

enum class WorkbookStatus {
  Written,
  HarvestFileFailed,  // Not a harvest file, or it could not be read.
  ChangeFileFailed,   // Not a change file, or it could not be read.
  CannotWrite,        // The workbook could not be written.
};

struct WorkbookFigures {
  long long lines = 0;      // Company lines of the harvest file.
  long long companies = 0;  // Distinct licence keys among them.
  long long expiring = 0;   // Rows of 期限間近.
  long long changeRows = 0;
  // Values the derived columns could not read: their cells are empty.
  long long unreadablePeriods = 0;
  long long unreadableCapitals = 0;
  // Texts longer than a cell holds, cut with a mark.
  long long cutTexts = 0;
};

struct WorkbookResult {
  WorkbookStatus status = WorkbookStatus::Written;
  WorkbookFigures figures;
  // What went wrong, naming the file (and the line), in each language.
  std::string errorEnglish;
  std::string errorJapanese;

  bool Written() const { return status == WorkbookStatus::Written; }
  const std::string& ErrorText(MessageLanguage language) const {
    return language == MessageLanguage::Japanese ? errorJapanese : errorEnglish;
  }
};

// Writes the workbook of `input` to `xlsx`. A file of that name is
// replaced only when the new one is complete.
WorkbookResult WriteWorkbook(const WorkbookInput& input, const std::filesystem::path& xlsx);

}  // namespace orvane
