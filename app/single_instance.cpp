#include "single_instance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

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

QString SingleInstance::ShowRequestPath(const QString& lockPath) {
#ifdef _WIN32
  // A pipe name, not a path, there.
  return QString::fromLatin1(kLockName) + QStringLiteral("-show");
#else
  return lockPath + QStringLiteral(".sock");
#endif
}

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");

}  // namespace

ShowRequestServer::ShowRequestServer(const QString& lockPath, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
  const QString path = SingleInstance::ShowRequestPath(lockPath);
  // Only the user's own processes may ask.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket file left there belongs to a copy that
  // has ended.
  QLocalServer::removeServer(path);
  if (!server_->listen(path)) return;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] {
        if (client->readAll().contains(kShowRequest)) Q_EMIT ShowRequested();
        client->disconnectFromServer();
      });
    }
  });
}

ShowRequestServer::~ShowRequestServer() = default;

bool ShowRequestServer::Listening() const { return server_->isListening(); }

bool AskRunningCopyToShow(const QString& lockPath, int timeoutMs) {
  const QString path = SingleInstance::ShowRequestPath(lockPath);
  // The running copy may have taken the lock and not be listening yet.
  const QDeadlineTimer deadline(timeoutMs);
  while (true) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
      socket.write(kShowRequest);
      const bool sent = socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
      // Wait for the copy to hang up: the request has been read by then.
      if (sent && socket.state() == QLocalSocket::ConnectedState) {
        socket.waitForDisconnected(static_cast<int>(deadline.remainingTime()));
      }
      return sent;
    }
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
}

void BringForward(QWidget& window) {
  window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window.raise();
  window.activateWindow();
  QApplication::alert(&window);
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
