// The selection snapshot the window would build for the same choices.
#pragma once

#include <string>

#include "cli_options.h"
#include "harvest/area_database.h"
#include "harvest/selection.h"

namespace orvane::cli {

struct SelectionBuild {
  SelectionSnapshot selection;
  std::string error;  // Set when a city is unknown or the database cannot be read.
};

// Prefecture mode needs no database; city mode reads the prefecture's
// cities from `areas` in their display order.
SelectionBuild BuildSelection(const CliOptions& options, AreaDatabase& areas);

}  // namespace orvane::cli
