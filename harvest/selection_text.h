// A selection as text and back, for the run journal: a resumed run from
// the command line takes the selection the run began with.
#pragma once

#include <optional>
#include <string>

#include "harvest/selection.h"

namespace orvane {

std::string SelectionToText(const SelectionSnapshot& selection);
std::optional<SelectionSnapshot> SelectionFromText(const std::string& text);

}  // namespace orvane
