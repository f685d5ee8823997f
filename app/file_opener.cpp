#include "file_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace orvane {

void DesktopFileOpener::Open(const QString& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace orvane
