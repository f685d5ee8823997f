// orvane-harvest --compare OLDER.csv NEWER.csv [-o CHANGES.csv]: the
// differences between two harvest files as a change file, and the counts
// on stderr.
#pragma once

#include <string>

#include "messages.h"

namespace orvane::cli {

// Compares `older` with `newer` and writes the change file to `out` (beside
// `newer` as NAME_変更.csv when `out` is empty), in the encoding of
// `newer`. Returns 0 when done, 2 when a harvest file cannot be read or is
// no harvest file (the file and line named on stderr) or `out` names one of
// them, 4 when the change file cannot be written.
int RunCompareCommand(const std::string& older, const std::string& newer, const std::string& out,
                      Language lang);

}  // namespace orvane::cli
