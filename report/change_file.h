// The change file: the differences between two harvests as a CSV file
// beside the newer one, one row per new or gone line and per changed
// column, in the newer file's encoding and line format.
#pragma once

#include <filesystem>
#include <string>

#include "harvest_comparison.h"

namespace orvane {

// "DIR/NAME_変更.csv" for "DIR/NAME.csv" (".csv" in any letter case); a
// name with another ending keeps it: "DIR/x.txt_変更.csv".
std::filesystem::path ChangeFilePath(const std::filesystem::path& csv);

// The header line: 区分, 分類, 許可番号, 商号又は名称, 営業所名, 業種, 地域,
// 項目, 変更前, 変更後 (UTF-8, quoted, without a line end).
const std::string& ChangeFileHeader();

enum class ChangeFileResult {
  Written,
  InputFailed,  // A harvest file could not be read again: see the comparison's Error().
  CannotWrite,  // The change file could not be written.
};

// Writes the rows of `comparison` (which has Run) to `path`: every field
// quoted, a quote doubled, CR LF, in code page 932 or in UTF-8 after a
// byte-order mark as `encoding` says. The file is written beside under
// another name and takes its place only when complete, so a failure
// leaves no partial file. `error` gets the system's reason for CannotWrite.
ChangeFileResult WriteChangeFile(HarvestComparison& comparison, const std::filesystem::path& path,
                                 CsvEncoding encoding, std::string* error = nullptr);

}  // namespace orvane
