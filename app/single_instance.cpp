#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef _WIN32
#include <QLockFile>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace orvane {

QString SingleInstance::DefaultLockPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(QString::fromLatin1(kLockName));
}

#ifdef _WIN32

SingleInstance::SingleInstance(const QString& lockPath)
    : lock_(std::make_unique<QLockFile>(lockPath)) {
  if (!lock_->tryLock(0)) lock_.reset();
}

SingleInstance::~SingleInstance() { Release(); }

bool SingleInstance::Held() const { return lock_ != nullptr; }

void SingleInstance::Release() {
  if (lock_) lock_->unlock();
  lock_.reset();
}

#else

SingleInstance::SingleInstance(const QString& lockPath) {
  // Close-on-exec, so that a program started from the window (the file
  // opened after a run) does not inherit the lock and outlive us with it.
  fd_ = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) Release();
}

SingleInstance::~SingleInstance() { Release(); }

bool SingleInstance::Held() const { return fd_ >= 0; }

void SingleInstance::Release() {
  // The file stays: removing it could let two processes lock two files.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

#endif

}  // namespace orvane
