#include "close_on_signal.h"

#include <QSocketNotifier>
#include <QWidget>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace orvane {

#ifdef _WIN32

CloseOnSignal::CloseOnSignal(QWidget& window) : window_(window) {}
CloseOnSignal::~CloseOnSignal() = default;

#else

namespace {

// The handler may only write to a descriptor; the event loop reads it.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  // The thread it interrupts may be about to read errno.
  const int savedErrno = errno;
  const char byte = 1;
  const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
  static_cast<void>(ignored);
  errno = savedErrno;
}

}  // namespace

CloseOnSignal::CloseOnSignal(QWidget& window) : window_(window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return;
  notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // Queued behind the start-up event, so the saved selection is loaded
    // before closing saves it again.
    QMetaObject::invokeMethod(&window_, &QWidget::close, Qt::QueuedConnection);
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

CloseOnSignal::~CloseOnSignal() {
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  delete notifier_;
  notifier_ = nullptr;
  for (int& fd : signalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

#endif

}  // namespace orvane
