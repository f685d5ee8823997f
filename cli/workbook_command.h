// orvane-harvest --workbook FILE.csv -o FILE.xlsx: a workbook made from a
// harvest file that is already there.
#pragma once

#include <filesystem>
#include <string>

#include "messages.h"
#include "report/workbook_writer.h"

namespace orvane::cli {

struct WorkbookCommandFolders {
  // Where run journals are: a journal of the file means its run did not
  // end complete (a complete run removes its journal).
  std::filesystem::path journalFolder;
  // vux.ini, for its [Workbook] section.
  std::filesystem::path settingsFile;
};

// What is told besides a workbook's result: the values that could not be
// read, and the texts that were cut; a whole line each, or nothing.
std::string WorkbookNotes(const WorkbookFigures& figures, Language lang);

// Writes the workbook of `csv` to `out`. The harvest's date is the day the
// file was last written; the change file NAME_変更.csv beside it becomes
// the 変更 sheet when it is not older than the file. An existing `out` is
// replaced only with `replace`. Returns 0 when done, 2 when a file cannot
// be read or is not what it should be (named on stderr), when `out` names
// the harvest file or exists without `replace`, 4 when the workbook
// cannot be written.
int RunWorkbookCommand(const std::string& csv, const std::string& out, bool replace,
                       const WorkbookCommandFolders& folders, Language lang);

}  // namespace orvane::cli
