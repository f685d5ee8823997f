// The end of a run as the last JSON object of --progress json, so that the
// stream is JSON to its end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "harvest/run_outcome.h"
#include "messages.h"
#include "report/after_harvest.h"
#include "run_outcome.h"

namespace orvane::cli {

// {"event":"end","result":…,"exit_code":…,…}, without a line end.
// `workbook` is the workbook written at the run's end; empty for none.
std::string EndJson(const RunOutcome& outcome, const Conclusion& conclusion,
                    const std::optional<AfterHarvestResult>& changes,
                    const std::filesystem::path& logFile, const std::filesystem::path& workbook,
                    Language lang);

}  // namespace orvane::cli
