// Keeps the machine awake while a run is active: a "block" inhibitor lock
// for sleep and idle from logind over the system bus, held as the file
// descriptor logind hands out and released by closing it. Without a system
// bus or logind the run goes on without it; nothing is reported.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QDBusPendingCallWatcher;
class QDBusUnixFileDescriptor;

namespace orvane {

class SleepInhibitor : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kWhat = "sleep:idle";
  static constexpr const char* kWho = "Orvane";
  static const QString kWhy;  // 「業者情報を取得中」
  static constexpr const char* kMode = "block";

  SleepInhibitor();
  ~SleepInhibitor() override;

  // Asks for the lock without waiting; the answer arrives through the
  // event loop. Asking again while asked or held does nothing.
  void Take();
  // Lets the lock go, or drops an answer still on its way.
  void Release();
  // The lock is held now.
  bool Held() const;

 Q_SIGNALS:
  // The answer came: held or not.
  void Answered(bool held);

 private:
  void OnReply(QDBusPendingCallWatcher* watcher);

  bool wanted_ = false;
  QDBusPendingCallWatcher* pending_ = nullptr;
  std::unique_ptr<QDBusUnixFileDescriptor> lock_;
};

}  // namespace orvane
