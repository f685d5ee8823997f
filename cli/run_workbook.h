// The workbook of a harvest run into NAME.xlsx: the run writes NAME.csv as
// any run does, and once it has ended, complete or not, the workbook is
// made from that file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli_options.h"
#include "harvest/run_outcome.h"
#include "messages.h"
#include "report/after_harvest.h"
#include "report/workbook_writer.h"

namespace orvane::cli {

// Why the run may not start: the workbook's name is a folder or no file,
// or an earlier workbook is there that neither --replace nor --restart
// lets go, while no unfinished run is gone on with. Empty when it may.
std::string WorkbookTargetError(const CliOptions& options, bool resuming, Language lang);

// Whether the run's end leaves a file to make a workbook of: the run got as
// far as its CSV file, which is still a file.
bool EndsWithWorkbook(const RunOutcome& outcome, const std::filesystem::path& csvFile);

struct RunWorkbook {
  bool written = false;
  WorkbookFigures figures;
  // What went wrong, as the line stderr gets; empty when written.
  std::string error;
};

// Writes `xlsx` from `csvFile`: its days counted from today, the change
// file of the comparison after the run as its 変更 sheet when there was
// one, and the [Workbook] settings of `settingsFile`.
RunWorkbook WriteRunWorkbook(const std::filesystem::path& csvFile,
                             const std::filesystem::path& xlsx, bool complete,
                             const std::optional<AfterHarvestResult>& changes,
                             const std::filesystem::path& settingsFile, Language lang);

// What stderr gets about the workbook: its path (not with `quiet`), the
// notes on values it could not read, or why it could not be written.
std::string RunWorkbookText(const RunWorkbook& workbook, const std::string& xlsx, bool quiet,
                            Language lang);

}  // namespace orvane::cli
