// What is checked before a harvest starts, so that a run that cannot be
// made, or would write over work it was not asked to, never begins. Each
// returns why, or nothing.
#pragma once

#include <string>

#include "cli_options.h"
#include "harvest/file_claim.h"
#include "messages.h"

namespace orvane::cli {

// Refuses an output that would hang the run (a FIFO) or hold no lines (a
// folder).
std::string CsvTargetError(const std::string& out, Language lang);

// Why the unfinished run in `out` cannot be gone on with.
std::string ResumeFileError(const std::string& out, const UnfinishedRun& run, Language lang);

// Why a journal that cannot be read stands in the way.
std::string UnreadableJournalError(const CliOptions& options, const FileClaim& claim,
                                   Language lang);

// Why an existing file may not be written over: a file that holds
// something and is no unfinished run of this selection is replaced only
// with --replace (or --restart, which says the same of a run).
std::string ReplaceError(const CliOptions& options, const FileClaim& claim, Language lang);

}  // namespace orvane::cli
