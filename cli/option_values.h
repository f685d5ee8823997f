// The value of one option of orvane-harvest, read into the options.
#pragma once

#include <string>

#include "cli_options.h"

namespace orvane::cli {

// Reads `value` as the value of option `id` (see option_table.h) into
// `options`; a listing, --help and --version set the command. False, with
// `error` in the user's language, when the value cannot mean anything.
bool TakeOptionValue(int id, const std::string& value, CliOptions& options, std::string& error,
                     Language lang);

}  // namespace orvane::cli
