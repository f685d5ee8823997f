/*
 * Works out the CSV and workbook names for a chosen save path, and checks or clears what already
 * stands at a path through std::filesystem. Extension tests look only at the name after the last
 * separator. Existence tests use symlink_status, so a link counts as itself.
 */
#include "csv_target.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace orvane {
namespace {

std::filesystem::path NativePath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool HasExtension(const QString& path, QLatin1String wanted) {
  // With no separator, lastIndexOf gives -1 and the name starts at 0; on Windows a backslash or
  // drive colon also ends the folder part.
  qsizetype nameStart = path.lastIndexOf(u'/') + 1;
#ifdef _WIN32
  nameStart = std::max({nameStart, path.lastIndexOf(u'\\') + 1, path.lastIndexOf(u':') + 1});
#endif
  const qsizetype dot = path.lastIndexOf(u'.');
  // No dot, or a dot only in a folder name, means no extension: for "a.b/data" the dot at 1 lies
  // before nameStart 4.
  if (dot < nameStart) return false;
  const QStringView extension = QStringView(path).mid(dot);
  // Only ASCII letters fold: Unicode folding would take the long s for "s".
  const bool ascii =
      std::all_of(extension.begin(), extension.end(), [](QChar c) { return c.unicode() < 0x80; });
  return ascii && extension.compare(wanted, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool HasCsvExtension(const QString& path) { return HasExtension(path, QLatin1String(".csv")); }

bool HasXlsxExtension(const QString& path) { return HasExtension(path, QLatin1String(".xlsx")); }

QString WithCsvExtension(const QString& path) {
  return HasCsvExtension(path) ? path : path + QStringLiteral(".csv");
}

SaveTarget SaveTargetOf(const QString& chosen, bool workbookType) {
  // chopped(5) drops ".xlsx" in whatever letter case it has: "Data.XLSX" gives "Data.csv" and
  // "Data.XLSX".
  if (HasXlsxExtension(chosen)) return {chosen.chopped(5) + QStringLiteral(".csv"), chosen};
  if (!workbookType || HasCsvExtension(chosen)) return {WithCsvExtension(chosen), QString()};
  return {chosen + QStringLiteral(".csv"), chosen + QStringLiteral(".xlsx")};
}

bool TargetExists(const QString& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(NativePath(path), error));
}

bool FileExistsAt(const QString& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(NativePath(path), error);
  return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool DeleteTarget(const QString& path) {
  const std::filesystem::path native = NativePath(path);
  std::error_code error;
  // remove() would also take an empty folder of that name.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(native, error))) return false;
  return std::filesystem::remove(native, error) && !error;
}

}  // namespace orvane
