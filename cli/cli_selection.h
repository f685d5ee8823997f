// The selection snapshot the window would build for the same choices.
#pragma once

#include <string>

#include "cli_options.h"
#include "harvest/area_database.h"
#include "harvest/selection.h"
#include "messages.h"

namespace orvane::cli {

struct SelectionBuild {
  SelectionSnapshot selection;
  std::string error;  // Set when a city is unknown or the database cannot be read.
};

// Prefecture mode needs no database; city mode reads the prefecture's
// cities from `areas` in their display order. A city that the prefecture
// does not have is an error that names the nearest ones.
SelectionBuild BuildSelection(const CliOptions& options, AreaDatabase& areas,
                              Language lang = Language::English);

}  // namespace orvane::cli
