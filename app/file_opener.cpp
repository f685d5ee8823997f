/*
 * Opens a local path through the desktop as a file URL.
 */
#include "file_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace orvane {

bool DesktopFileOpener::Open(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace orvane
