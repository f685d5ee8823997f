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

}  // namespace

bool HasCsvExtension(const QString& path) {
  qsizetype nameStart = path.lastIndexOf(u'/') + 1;
#ifdef _WIN32
  nameStart = std::max({nameStart, path.lastIndexOf(u'\\') + 1, path.lastIndexOf(u':') + 1});
#endif
  const qsizetype dot = path.lastIndexOf(u'.');
  if (dot < nameStart) return false;
  const QStringView extension = QStringView(path).mid(dot);
  // Only ASCII letters fold: Unicode folding would take the long s for "s".
  const bool ascii =
      std::all_of(extension.begin(), extension.end(), [](QChar c) { return c.unicode() < 0x80; });
  return ascii && extension.compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0;
}

QString WithCsvExtension(const QString& path) {
  return HasCsvExtension(path) ? path : path + QStringLiteral(".csv");
}

bool TargetExists(const QString& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(NativePath(path), error));
}

bool DeleteTarget(const QString& path) {
  const std::filesystem::path native = NativePath(path);
  std::error_code error;
  // remove() would also take an empty folder of that name.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(native, error))) return false;
  return std::filesystem::remove(native, error) && !error;
}

}  // namespace orvane
