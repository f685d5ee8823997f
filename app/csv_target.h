// The file chosen in the save dialog: the names the run writes under and
// clearing the way for them.
#pragma once

#include <QString>

namespace orvane {

// The file types the save dialog offers: the CSV file, and a workbook made
// from it.
inline const QString kCsvFilter = QStringLiteral(u"CSVファイル (*.csv)");
inline const QString kWorkbookFilter = QStringLiteral(u"Excel ブック (*.xlsx)");

// True when the file name's extension (from its last dot on) is ".csv" in
// any letter case. Only ASCII letters fold: ".ｃｓｖ" is another extension.
bool HasCsvExtension(const QString& path);

// `path`, with ".csv" added unless it has that extension already:
// data -> data.csv, report.txt -> report.txt.csv, list.CSV stays.
QString WithCsvExtension(const QString& path);

// The same for ".xlsx".
bool HasXlsxExtension(const QString& path);

// What a run writes for the name chosen in the save dialog: always the CSV
// file the harvest works in (its journal, resume and history go by it),
// and a workbook made from it at the end when one was asked for.
struct SaveTarget {
  QString csvPath;
  QString workbookPath;  // Empty: no workbook.
};

// A name ending in .xlsx asks for a workbook, a name ending in .csv for the
// CSV file alone; any other name follows the file type chosen in the
// dialog. With a workbook, NAME.xlsx gets NAME.csv beside it:
// data.xlsx -> data.csv + data.xlsx; data (workbook type) -> the same;
// data (CSV type) -> data.csv.
SaveTarget SaveTargetOf(const QString& chosen, bool workbookType);

// Whether anything (a file, a link, a folder) is at `path`.
bool TargetExists(const QString& path);

// Whether something other than a folder (a file, a link) is at `path`.
bool FileExistsAt(const QString& path);

// Deletes the file at `path` so that a run can create it afresh. False when
// it cannot be deleted (in use, no permission) or is a folder.
bool DeleteTarget(const QString& path);

}  // namespace orvane
