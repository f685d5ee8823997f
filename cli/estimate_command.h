// orvane-harvest --estimate SELECTION: the first result page of every
// search, and what a harvest of the selection would take. No file, no
// journal, no history.
#pragma once

#include <filesystem>
#include <string>

#include "cli_options.h"
#include "harvest/run_estimate.h"
#include "messages.h"

namespace orvane::cli {

// 「該当 12,345件（見えた業者 4,321社）・要求 約13,000回・約1時間48分」, or the
// same in English; the requests rounded to two figures, the time to the
// minute above. Without a line end.
std::string EstimateText(const RunEstimate& estimate, Language lang);

// The figures as one JSON object, with how the estimate ended, its exit
// code and, when it failed, the message. Without a line end.
std::string EstimateJson(const RunEstimate& estimate, int exitCode, const std::string& message);

struct EstimateFolders {
  std::filesystem::path areaDatabase;     // For the cities of city mode.
  std::filesystem::path temporaryParent;  // Where the response file's folder goes.
};

// Reads the pages and prints the figures on stdout: 0 when done, 2 for a
// selection that cannot be made, 3 when the service failed or wants a
// person, 4 when the response file cannot be written, 130 when a signal
// stopped it.
int RunEstimateCommand(const CliOptions& options, const EstimateFolders& folders, Language lang);

}  // namespace orvane::cli
