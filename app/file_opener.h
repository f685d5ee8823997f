// Opens a finished CSV file in the program the desktop associates with it.
// Tests hand the window a recorder instead, so that nothing is opened.
#pragma once

#include <QString>

namespace orvane {

class FileOpenerSeam {
 public:
  virtual ~FileOpenerSeam() = default;
  // Asks the desktop to open the file; whether it could is not reported.
  virtual void Open(const QString& path) = 0;
};

// The real one: QDesktopServices with a file URL, never a shell command.
class DesktopFileOpener final : public FileOpenerSeam {
 public:
  void Open(const QString& path) override;
};

}  // namespace orvane
