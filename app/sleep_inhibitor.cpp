#include "sleep_inhibitor.h"

#ifndef _WIN32
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#endif

namespace orvane {

const QString SleepInhibitor::kWhy = QStringLiteral(u"業者情報を取得中");

SleepInhibitor::SleepInhibitor() = default;

SleepInhibitor::~SleepInhibitor() { Release(); }

#ifdef _WIN32

void SleepInhibitor::Take() {}
void SleepInhibitor::Release() {}
bool SleepInhibitor::Held() const { return false; }
void SleepInhibitor::OnReply(QDBusPendingCallWatcher*) {}

#else

void SleepInhibitor::Take() {
  if (wanted_) return;
  wanted_ = true;
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    Q_EMIT Answered(false);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QString::fromLatin1(kWhat) << QString::fromLatin1(kWho) << kWhy
       << QString::fromLatin1(kMode);
  // Never waits on the window's thread: logind may be slow or absent.
  pending_ = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(pending_, &QDBusPendingCallWatcher::finished, this, &SleepInhibitor::OnReply);
}

void SleepInhibitor::OnReply(QDBusPendingCallWatcher* watcher) {
  watcher->deleteLater();
  if (watcher != pending_) return;  // Released meanwhile: dropped.
  pending_ = nullptr;
  const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
  if (wanted_ && !reply.isError() && reply.value().isValid()) {
    lock_ = std::make_unique<QDBusUnixFileDescriptor>(reply.value());
  }
  Q_EMIT Answered(Held());
}

void SleepInhibitor::Release() {
  wanted_ = false;
  // A reply still on its way carries a descriptor too; it is closed with
  // the reply, unused.
  pending_ = nullptr;
  lock_.reset();  // Closing our copy ends the lock.
}

bool SleepInhibitor::Held() const { return lock_ != nullptr; }

#endif

}  // namespace orvane
