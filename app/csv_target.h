// The CSV file chosen in the save dialog: the name it is written under and
// clearing the way for it.
#pragma once

#include <QString>

namespace orvane {

// True when the file name's extension (from its last dot on) is ".csv" in
// any letter case. Only ASCII letters fold: ".ｃｓｖ" is another extension.
bool HasCsvExtension(const QString& path);

// `path`, with ".csv" added unless it has that extension already:
// data -> data.csv, report.txt -> report.txt.csv, list.CSV stays.
QString WithCsvExtension(const QString& path);

// Whether anything (a file, a link, a folder) is at `path`.
bool TargetExists(const QString& path);

// Deletes the file at `path` so that a run can create it afresh. False when
// it cannot be deleted (in use, no permission) or is a folder.
bool DeleteTarget(const QString& path);

}  // namespace orvane
