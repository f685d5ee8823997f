// Whether a CSV file is still the file an unfinished run left: its bytes
// up to the journal's mark hash as recorded, the lines in them are where
// the journal says, and what follows is nothing, or the one line the run
// was writing for a row it expected next and had not recorded yet.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "harvest/company_record.h"
#include "harvest/run_journal.h"

namespace orvane {

enum class CsvResume {
  Ok,
  Missing,
  Shorter,     // Shorter than the journal's mark.
  Changed,     // Other bytes within the mark, or bytes after it that the
               // run did not write.
  Unreadable,  // Not a regular file, or it cannot be read.
};

struct CsvScan {
  CsvResume state = CsvResume::Unreadable;
  // Offsets just past each CR LF in the marked bytes.
  std::vector<long long> lineEnds;
  // The bytes after the mark (at most a little more than a line).
  std::string tail;
};

// Reads `path` against `mark`. A mark set before the header was in (-1)
// takes no file, an empty one, or one holding part of the header line at
// most.
CsvScan ScanCsvFile(const std::filesystem::path& path, const CsvMark& mark, CsvEncoding encoding);

// Whether `tail` is a line of this run, whole or cut short, for one of the
// `expected` rows: well-formed quoted fields, a whole one of exactly 49,
// its licence number and office those of the row.
bool TailIsExpectedLine(std::string_view tail, CsvEncoding encoding,
                        const std::vector<ListedRow>& expected);

// The file's first bytes once the header line is in: the byte-order mark
// of UTF-8, the header and its CR LF.
std::string HeaderBytes(CsvEncoding encoding);

}  // namespace orvane
