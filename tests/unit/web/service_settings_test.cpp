/*
 * Checks how a configured host string is compared with the default public host, and that the pause
 * between requests to that host has a lower bound.
 */
#include "web/service_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

// A host counts as public when its name equals the default, ignoring case and a trailing dot, or
// when it is an address the resolver gives for it, in any spelling; the port may be absent, empty
// or 443 with leading zeros, but no other number. The resolver fails the test if asked about any
// other name.
TEST(NamesPublicHost, EverySpellingOfThePublicHostKeepsItsPause) {
  // Its addresses as a resolver would give them; 203.0.113.5 is 3405803781.
  int lookups = 0;
  const HostResolver resolve = [&](const std::string& name) {
    ++lookups;
    EXPECT_EQ(name, ServiceSettings::kDefaultHost);
    return std::vector<std::string>{"203.0.113.5", "2001:db8::5"};
  };
  struct Row {
    const char* host;
    bool isPublic;
  };
  constexpr Row kRows[] = {
      {"etsuran2.mlit.go.jp", true},
      {"ETSURAN2.Mlit.GO.jp", true},
      {"etsuran2.mlit.go.jp.", true},
      {"etsuran2.mlit.go.jp:443", true},
      {"etsuran2.mlit.go.jp:0443", true},
      {"Etsuran2.mlit.go.jp.:00443", true},
      {"etsuran2.mlit.go.jp:", true},
      {"203.0.113.5", true},
      {"203.0.113.5:443", true},
      {"3405803781", true},
      {"0xcb.0.113.5:0443", true},
      {"[2001:db8::5]", true},
      {"[2001:0db8:0:0::5]:443", true},
      {"[::ffff:203.0.113.5]", true},
      {"etsuran2.mlit.go.jp:8443", false},
      {"203.0.113.5:8443", false},
      {"203.0.113.6", false},
      {"etsuran2.mlit.go.jp.example", false},
      {"localhost:8443", false},
      {"127.0.0.1:443", false},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(NamesPublicHost(row.host, resolve), row.isPublic) << row.host;
  }
  // Only an address is looked up; a name is judged by its spelling.
  lookups = 0;
  NamesPublicHost("stand-in.test:8443", resolve);
  EXPECT_EQ(lookups, 0);
}

// A zero pause is raised to kMinimumPauseMs for the public host, even when written in capitals
// with a trailing dot and a padded port, while another host keeps the configured zero.
TEST(ServiceSettings, ThePublicHostsPauseHasAFloor) {
  ServiceSettings settings;
  settings.pauseMs = 0;
  EXPECT_EQ(settings.Pause(), std::chrono::milliseconds(ServiceSettings::kMinimumPauseMs));
  settings.host = "ETSURAN2.MLIT.GO.JP.:0443";
  EXPECT_EQ(settings.Pause(), std::chrono::milliseconds(ServiceSettings::kMinimumPauseMs));
  settings.host = "127.0.0.1:8443";
  EXPECT_EQ(settings.Pause(), std::chrono::milliseconds(0));
}

}  // namespace
}  // namespace orvane
