// The end of a complete run of orvane-harvest: the comparison with the
// last harvest (or with --compare-with FILE), the change file, the entry
// into the history, and what stderr says about them.
#pragma once

#include <string>

#include "cli_options.h"
#include "harvest/folders.h"
#include "harvest/run_journal.h"
#include "harvest/run_outcome.h"
#include "messages.h"
#include "report/after_harvest.h"

namespace orvane::cli {

// Why --compare-with cannot be used, checked before the run starts: the
// file must be there and readable, and the harvest must go to another
// file (not standard output, not the file itself). Empty when it can.
std::string CompareWithError(const CliOptions& options, Language lang);

// Whether a run's end leads to the comparison and the history: it ended
// complete, into a regular file.
bool ComparesAfterRun(const RunOutcome& outcome, const std::filesystem::path& csvFile);

// Compares the harvest in `csvFile` and enters it into the history in
// `folders` (with the limits of the settings file there), as the options
// say. Never fails the run: what goes wrong is in the warnings.
AfterHarvestResult AfterRun(const CliOptions& options, const RunIdentity& run,
                            const RunOutcome& outcome, const std::filesystem::path& csvFile,
                            const ProgramFolders& folders, Language lang);

// The lines stderr gets after the run's summary: the sentence and the
// change file (not with --quiet, nor with JSON progress, whose end event
// carries them), then each warning (always).
std::string AfterRunText(const AfterHarvestResult& result, bool quiet, bool json, Language lang);

}  // namespace orvane::cli
