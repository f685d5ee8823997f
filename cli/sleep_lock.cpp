#include "sleep_lock.h"

#include <fcntl.h>
#include <unistd.h>

#ifdef ORVANE_HAVE_SD_BUS
#include <systemd/sd-bus.h>

#include <cstdint>
#endif

namespace orvane::cli {

#ifdef ORVANE_HAVE_SD_BUS

namespace {

// logind answers at once when it is there; a hung one must not hold up the
// run for long.
constexpr std::uint64_t kAnswerTimeoutUsec = 5'000'000;

// Owns what sd-bus hands out, so that every way out frees it.
struct BusHold {
  sd_bus* bus = nullptr;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~BusHold() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_flush_close_unref(bus);
  }
};

}  // namespace

bool SleepLock::Take() {
  if (Held()) return true;
  BusHold hold;
  if (sd_bus_open_system(&hold.bus) < 0) return false;
  if (sd_bus_message_new_method_call(hold.bus, &hold.call, "org.freedesktop.login1",
                                     "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                     "Inhibit") < 0 ||
      sd_bus_message_append(hold.call, "ssss", kWhat, kWho, kWhy, kMode) < 0 ||
      sd_bus_call(hold.bus, hold.call, kAnswerTimeoutUsec, &hold.error, &hold.reply) < 0) {
    return false;
  }
  int fd = -1;
  if (sd_bus_message_read(hold.reply, "h", &fd) < 0 || fd < 0) return false;
  // The reply owns its descriptor and closes it with itself; the lock
  // lives on in a copy of our own.
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  return Held();
}

#else

bool SleepLock::Take() { return false; }

#endif

void SleepLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace orvane::cli
