// The command line of orvane-standin.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::standin {

struct Options {
  int port = 0;  // 0: a free port.
  std::string certFile;
  std::string keyFile;
  std::string caOut;
  bool plain = false;
  std::uint64_t seed = 1;
  int companies = 200;
  int asteriskPercent = 0;  // Generated data set: names with ＊.
  int shortRowPercent = 0;  // Generated data set: permit rows one cell short.
  std::string dataFile;
  std::string writeData;
  // --mutate SEED:PERCENT: the data set as it would be a month later.
  bool mutate = false;
  std::uint64_t mutateSeed = 0;
  double mutatePercent = 0;
  std::string writeMutations;  // The changes made by --mutate, one a line.
  bool requireSession = false;
  int sessionRequests = 0;  // 0: sessions never expire by count.
  int sessionSeconds = 0;   // 0: sessions never expire by age.
  std::string faultsFile;
  std::vector<std::string> faultRules;  // --fault RULE, after those of --faults.
  int latencyMs = 0;
  bool officePostOnly = false;
  int deepPageLimit = 0;  // 0: every page is served.
  int outageFrom = 0;     // 0: no outage.
  int outageSeconds = 0;
  bool outageReset = true;  // --outage-mode reset; 503 otherwise.
  bool liveHitLine = true;  // --hit-line documented turns it off.
  bool thousands = false;
  bool help = false;
  bool version = false;
};

struct OptionsRead {
  std::optional<Options> options;
  std::string error;
};

// `args` without the program name.
OptionsRead ReadOptions(std::span<const std::string_view> args);
std::string_view UsageText();

}  // namespace orvane::standin
