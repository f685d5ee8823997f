// Keeps the machine awake while a run is active, as the window does: a
// "block" inhibitor lock for sleep and idle from logind over the system
// bus, held as the file descriptor logind hands out and released by
// closing it. Without a system bus or logind (a container, CI) the run goes
// on without it; nothing is reported.
#pragma once

namespace orvane::cli {

class SleepLock {
 public:
  static constexpr const char* kWhat = "sleep:idle";
  static constexpr const char* kWho = "Orvane";
  static constexpr const char* kWhy = "業者情報を取得中";
  static constexpr const char* kMode = "block";

  SleepLock() = default;
  ~SleepLock() { Release(); }
  SleepLock(const SleepLock&) = delete;
  SleepLock& operator=(const SleepLock&) = delete;

  // Asks logind for the lock and waits a few seconds at most for the
  // answer. The bus is the one DBUS_SYSTEM_BUS_ADDRESS names, else the
  // standard one. True when the lock is held; asking again while it is
  // held does nothing.
  bool Take();
  // Lets the lock go.
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace orvane::cli
