// The data set file (--data): UTF-8 text, one record per line, fields
// separated by tabs. Lines that are empty or begin with "#" are skipped.
//
//   company <TAB> licenceNo authority licenceText name nameKana
//           representative representativeKana legalForm capital
//           sideBusiness validity conditions permits decoy secondRow
//           [shortRow]
//   office  <TAB> name prefecture municipality postalCode street building
//           telephone permits
//
// Each office line belongs to the company line above it; the first is the
// head office, named 主たる営業所. `permits` is 29 digits, one per trade in
// trade order: 0 none, 1 general, 2 specific. `decoy` is 0, 1 (a row
// "電話番号 " with a trailing space) or 2 (a row "資本金額（旧）");
// `secondRow` is 0 or 1; `shortRow` (0 when left out) is 1 for a permit row
// without its last cell, which needs no permit in the last trade. Fields may be empty but never
// hold a tab or a line break. The full format, with its checks, is in standin/README.md.
#pragma once

#include <string>
#include <string_view>

#include "standin/dataset.h"

namespace orvane::standin {

std::string WriteDatasetText(const Dataset& dataset);

// A permit row as the file writes it: 29 digits 0, 1 or 2.
std::string PermitDigits(const PermitRow& row);

struct DatasetReadResult {
  Dataset dataset;
  std::string error;  // Empty on success; otherwise "line N: why".
};

// Reads and checks a data set; the companies come out in licence-number
// order whatever the order in the file.
DatasetReadResult ReadDatasetText(std::string_view text);

}  // namespace orvane::standin
