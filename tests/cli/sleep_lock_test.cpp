// The lock that keeps the machine awake during a command-line run: asked of
// logind with the run's reason, held as its file descriptor, let go by
// closing it; without a bus or without logind nothing is held. The tests
// with a bus run under a private one (ORVANE_FAKE_LOGIN1), which stands in
// for the system bus.
#include "sleep_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
namespace {

using Call = std::vector<std::string>;

// logind's Inhibit on a bus connection and a thread of its own: hands out
// the write end of a pipe, so that the test sees through the read end when
// the lock is let go.
class FakeLogin1 {
 public:
  FakeLogin1() {
    if (sd_bus_open_user(&bus_) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", kVtable, this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0) {
      return;
    }
    ready_ = true;
    serving_ = std::thread([this] {
      while (!stop_) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) break;
        if (r == 0) sd_bus_wait(bus_, 50'000);
      }
    });
  }
  ~FakeLogin1() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    sd_bus_flush_close_unref(bus_);
    for (const int fd : readEnds_) ::close(fd);
  }

  bool Ready() const { return ready_; }

  std::vector<Call> Calls() {
    const std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
  }

  // The lock handed out last is held while any copy of its write end is
  // open. The bus daemon closes the copy it passed on a moment after the
  // reply has arrived, so both wait for the hang-up that letting go makes.
  bool LockHeld() { return !HangsUpWithin(200); }
  bool LockLetGo() { return HangsUpWithin(5000); }

 private:
  bool HangsUpWithin(int ms) {
    int readEnd = -1;
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      if (readEnds_.empty()) return false;
      readEnd = readEnds_.back();
    }
    pollfd watched{readEnd, POLLIN, 0};
    return ::poll(&watched, 1, ms) > 0;
  }

  static int Inhibit(sd_bus_message* call, void* self, sd_bus_error*) {
    auto& fake = *static_cast<FakeLogin1*>(self);
    const char* args[4] = {};
    const int r = sd_bus_message_read(call, "ssss", &args[0], &args[1], &args[2], &args[3]);
    if (r < 0) return r;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -errno;
    {
      const std::lock_guard<std::mutex> guard(fake.mutex_);
      fake.calls_.push_back({args[0], args[1], args[2], args[3]});
      fake.readEnds_.push_back(ends[0]);
    }
    const int sent = sd_bus_reply_method_return(call, "h", ends[1]);  // A copy goes out.
    ::close(ends[1]);
    return sent;
  }

  static constexpr sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ssss", "h", &FakeLogin1::Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};

  sd_bus* bus_ = nullptr;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread serving_;
  std::mutex mutex_;
  std::vector<Call> calls_;
  std::vector<int> readEnds_;
};

// Points the lock's "system bus" at the private bus of this test process.
bool UsePrivateBus() {
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (std::getenv("ORVANE_FAKE_LOGIN1") == nullptr || session == nullptr) return false;
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
  return true;
}

TEST(SleepLock, HeldForTheRunAndLetGo) {
  if (!UsePrivateBus()) GTEST_SKIP() << "no private bus";
  FakeLogin1 login1;
  ASSERT_TRUE(login1.Ready());
  {
    cli::SleepLock lock;
    ASSERT_TRUE(lock.Take());
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(login1.Calls(),
              (std::vector<Call>{{"sleep:idle", "Orvane", "業者情報を取得中", "block"}}));
    EXPECT_TRUE(login1.LockHeld());
    // Asking again keeps the one lock.
    EXPECT_TRUE(lock.Take());
    EXPECT_EQ(login1.Calls().size(), 1u);

    lock.Release();
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(login1.LockLetGo());

    // A lock still held goes with its owner.
    ASSERT_TRUE(lock.Take());
    EXPECT_TRUE(login1.LockHeld());
  }
  EXPECT_EQ(login1.Calls().size(), 2u);
  EXPECT_TRUE(login1.LockLetGo());
}

TEST(SleepLock, NoBusOrNoLogindHoldsNothing) {
  struct Row {
    const char* name;
    bool needsBus;
  };
  for (const Row row : {Row{"no bus", false}, Row{"a bus without logind", true}}) {
    SCOPED_TRACE(row.name);
    if (row.needsBus) {
      if (!UsePrivateBus()) continue;
    } else {
      ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvane-no-bus", 1);
    }
    cli::SleepLock lock;
    EXPECT_FALSE(lock.Take());
    EXPECT_FALSE(lock.Held());
    lock.Release();  // Harmless.
  }
}

}  // namespace
}  // namespace orvane
