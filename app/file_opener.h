// Opens a finished file, or its folder, in the program the desktop
// associates with it. Tests hand the window a recorder instead, so that
// nothing is opened.
#pragma once

#include <QString>

namespace orvane {

class FileOpenerSeam {
 public:
  virtual ~FileOpenerSeam() = default;
  // Asks the desktop to open the file or folder at `path`. False when the
  // desktop has no way to (no opener program at all); once handed over,
  // what the opener then does is not known here.
  virtual bool Open(const QString& path) = 0;
};

// The real one: QDesktopServices with a file URL, never a shell command.
class DesktopFileOpener final : public FileOpenerSeam {
 public:
  bool Open(const QString& path) override;
};

}  // namespace orvane
