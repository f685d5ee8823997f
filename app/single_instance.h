// One running copy of the program at a time: an exclusive lock on a file
// named after the program's mutex, in the user's runtime folder. The
// operating system drops the lock when the process ends, however it ends.
// Beside the lock the running copy listens on a local socket; a second
// start asks it there to bring its window forward, then ends.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

namespace orvane {

class SingleInstance {
 public:
  static constexpr const char* kLockName = "Marlit_Search";

  // Tries to take the lock at once; never waits.
  explicit SingleInstance(const QString& lockPath);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another process holds the lock, or it could not be made.
  bool Held() const;
  void Release();

  // The lock file's path: the user's runtime folder (XDG_RUNTIME_DIR), or
  // the temporary folder where there is none.
  static QString DefaultLockPath();
  // The running copy's socket, beside the lock.
  static QString ShowRequestPath(const QString& lockPath);

 private:
#ifdef _WIN32
  std::unique_ptr<QLockFile> lock_;
#else
  int fd_ = -1;
#endif
};

// The running copy's side: listens beside the lock it holds and emits
// ShowRequested for every second start.
class ShowRequestServer : public QObject {
  Q_OBJECT

 public:
  explicit ShowRequestServer(const QString& lockPath, QObject* parent = nullptr);
  ~ShowRequestServer() override;
  bool Listening() const;

 Q_SIGNALS:
  void ShowRequested();

 private:
  QLocalServer* server_;
};

// The second start's side: asks the running copy to show its window. False
// when no copy answered within `timeoutMs`. Needs a QCoreApplication.
bool AskRunningCopyToShow(const QString& lockPath, int timeoutMs = 3000);

// Brings `window` forward: restored if minimised, raised and activated,
// and marked for the user's attention where the desktop does not let a
// program take the focus.
void BringForward(QWidget& window);

}  // namespace orvane
