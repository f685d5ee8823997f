// What the options of orvane-harvest say about each other, once all of them
// are read: which command runs, what it needs, and what cannot go together.
#pragma once

#include <set>
#include <string>

#include "cli_options.h"

namespace orvane::cli {

// `seen` holds the ids of the options given (see option_table.h). Sets the
// command and what follows from the options together (the workbook format,
// the CSV file's name, whether a selection was given); returns the usage
// error in the user's language, or an empty text.
std::string CheckOptions(const std::set<int>& seen, CliOptions& options, Language lang);

}  // namespace orvane::cli
