// The command line of orvane-harvest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harvest/company_record.h"
#include "harvest/company_reuse.h"
#include "messages.h"

namespace orvane::cli {

enum class Command {
  Harvest,   // The harvest of a selection (or, with `estimate`, its first pages only).
  Compare,   // --compare OLDER NEWER -o CHANGES: two harvest files compared, no harvest.
  Workbook,  // --workbook FILE.csv -o FILE.xlsx: a workbook from a harvest file, no harvest.
  ListPrefectures,
  ListCities,
  ListCategories,
  Help,
  Version,
};

enum class ProgressStyle {
  Auto,   // One line rewritten in place on a terminal, plain lines otherwise.
  Lines,  // Plain lines with a time stamp.
  Json,   // One JSON object per line.
};

enum class OutputFormat { Csv, Xlsx };

// The hours of the day a harvest may run in: from `start` o'clock to `end`
// o'clock, past midnight when start > end (22-7 is 22:00 to 07:00). Both
// 0..24 (24 is the midnight at the day's end), never equal.
struct HourWindow {
  int start = 0;
  int end = 0;
  friend bool operator==(const HourWindow&, const HourWindow&) = default;
};

struct CliOptions {
  Command command = Command::Harvest;
  std::string out;  // As given with -o; "-" is standard output.
  // The file the harvest's CSV goes to: `out`, or with a workbook NAME.xlsx
  // the NAME.csv beside it.
  std::string csvOut;
  // Empty means all; numbers 1..47.
  std::vector<int> prefectures;
  int cityMode = 0;                 // 1..47 with --city-mode, 0 without.
  std::vector<std::string> cities;  // UTF-8; empty means all.
  std::vector<int> categories;      // Empty means all; positions 0..57.
  std::string service;              // HOST or HOST:PORT, without the scheme.
  std::string caFile;
  std::optional<int> pauseMs;
  std::optional<int> patienceMin;
  CsvEncoding encoding = CsvEncoding::Cp932;
  // Xlsx with --format xlsx or an -o name ending in .xlsx: the harvest
  // writes its CSV file and a workbook made from it.
  OutputFormat format = OutputFormat::Csv;
  bool quiet = false;
  ProgressStyle progress = ProgressStyle::Auto;
  // What becomes of an unfinished run into the same file: --resume goes on
  // with it, --restart starts the file anew. With neither, one is needed.
  bool resume = false;
  bool restart = false;
  // --replace: an existing file that is not an unfinished run of the same
  // selection is written over only with it.
  bool replace = false;
  // --estimate: reads the first result page of every search and tells the
  // totals and the time a harvest would take; writes no file.
  bool estimate = false;
  // --no-history: the harvest is not entered into the history of harvests.
  bool noHistory = false;
  // --compare-with FILE: the finished harvest is compared with FILE rather
  // than with the last harvest in the history.
  std::string compareWith;
  // Command::Compare: the older and the newer harvest file.
  std::string compareOlder;
  std::string compareNewer;
  // Command::Workbook: the harvest file the workbook is made from.
  std::string workbookFrom;
  // --reuse-days N: a company read in the last N days' harvest is taken
  // from it instead of being read again; 0 reads every company.
  int reuseDays = 0;
  // --hours H-H: the run pauses outside these hours.
  std::optional<HourWindow> hours;
  // Which choices the command line made itself; with --resume the others
  // come from the unfinished run.
  bool selectionGiven = false;  // --all, --prefectures, --city-mode, --cities, --categories
  bool encodingGiven = false;
  bool serviceGiven = false;
};

struct ParseResult {
  CliOptions options;
  std::string error;  // Set when the command line is not usable.
};

// Long options may be shortened to any prefix that names one of them.
ParseResult ParseCommandLine(const std::vector<std::string>& args,
                             Language language = Language::English);

}  // namespace orvane::cli
