// orvane-standin: an offline HTTPS stand-in of the licence search service.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "standin/certificate.h"
#include "standin/dataset_file.h"
#include "standin/fault_rules.h"
#include "standin/generator.h"
#include "standin/mutation.h"
#include "standin/options.h"
#include "standin/search_service.h"
#include "standin/server.h"

namespace {

using namespace orvane::standin;

// How long the stopper thread lets Serve() return after Stop() before it ends the process itself.
constexpr auto kStopGrace = std::chrono::milliseconds(300);

// Reads the whole file as bytes. It returns false only when the file cannot be opened, and an
// empty file gives empty text.
bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// Creates or truncates the file. Closing before the check lets a failed final flush show in the
// stream state.
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Status 2 is shared with a bad command line, while a failed Serve() returns 1.
int Fail(const std::string& message) {
  std::cerr << "orvane-standin: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const OptionsRead read = ReadOptions(args);
  if (!read.options) {
    std::cerr << "orvane-standin: " << read.error << "\n" << UsageText();
    return 2;
  }
  const Options& options = *read.options;
  if (options.help) {
    std::cout << UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << "orvane-standin " << ORVANE_VERSION << "\n";
    return 0;
  }

  // The generator runs only without --data, seeded by --seed and sized by --companies.
  Dataset dataset;
  if (!options.dataFile.empty()) {
    std::string text;
    if (!ReadFile(options.dataFile, text)) return Fail("cannot read " + options.dataFile);
    DatasetReadResult data = ReadDatasetText(text);
    if (!data.error.empty()) return Fail(options.dataFile + ": " + data.error);
    dataset = std::move(data.dataset);
  } else {
    dataset = GenerateDataset(options.seed, options.companies,
                              {options.asteriskPercent, options.shortRowPercent});
  }
  // Mutation applies to either source and comes before --write-data, so a written data set is the
  // mutated one.
  if (options.mutate) {
    MutatedDataset mutated = MutateDataset(dataset, options.mutateSeed, options.mutatePercent);
    dataset = std::move(mutated.dataset);
    if (!options.writeMutations.empty() &&
        !WriteFile(options.writeMutations, WriteChangesText(mutated.changes))) {
      return Fail("cannot write " + options.writeMutations);
    }
  }
  if (!options.writeData.empty()) {
    return WriteFile(options.writeData, WriteDatasetText(dataset))
               ? 0
               : Fail("cannot write " + options.writeData);
  }

  ServerSettings settings;
  settings.plain = options.plain;
  settings.requireSession = options.requireSession;
  settings.sessionLimits = {options.sessionRequests, options.sessionSeconds};
  settings.deepPageLimit = options.deepPageLimit;
  settings.officePostOnly = options.officePostOnly;
  settings.outage = {options.outageFrom, options.outageSeconds, options.outageReset};
  settings.latencyMs = options.latencyMs;
  settings.seed = options.seed;
  std::string faultText;
  if (!options.faultsFile.empty() && !ReadFile(options.faultsFile, faultText)) {
    return Fail("cannot read " + options.faultsFile);
  }
  // Rules from --faults come first, then each --fault in command-line order. Joining them with
  // newlines ends a file's last rule even when the file lacks a final newline.
  for (const std::string& rule : options.faultRules) faultText += "\n" + rule;
  FaultRulesRead faults = ReadFaultRules(faultText);
  if (!faults.error.empty()) return Fail("fault rules: " + faults.error);
  settings.faults = std::move(faults.rules);

  // With --plain, no certificate is read or made. With --cert, --ca-out receives the served
  // certificate itself. Without --cert, a loopback certificate is made and --ca-out receives the
  // authority that signed it.
  if (!options.plain) {
    if (!options.certFile.empty()) {
      if (!ReadFile(options.certFile, settings.certificatePem)) {
        return Fail("cannot read " + options.certFile);
      }
      if (!ReadFile(options.keyFile, settings.privateKeyPem)) {
        return Fail("cannot read " + options.keyFile);
      }
      if (!options.caOut.empty() && !WriteFile(options.caOut, settings.certificatePem)) {
        return Fail("cannot write " + options.caOut);
      }
    } else {
      const Credentials credentials = MakeLoopbackCredentials();
      settings.certificatePem = credentials.certificatePem;
      settings.privateKeyPem = credentials.privateKeyPem;
      if (options.caOut.empty()) {
        std::cerr << "orvane-standin: no --ca-out, so no client can check this certificate\n";
      } else if (!WriteFile(options.caOut, credentials.authorityPem)) {
        return Fail("cannot write " + options.caOut);
      }
    }
  }

  // Signals are taken by one thread that stops the server; every other
  // thread, the connection threads included, inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With SIGPIPE ignored, a write to a closed connection fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  ResultStyle style;
  style.hitLine = options.liveHitLine ? HitLine::Live : HitLine::Documented;
  style.thousands = options.thousands;
  const SearchService service(std::move(dataset), style);
  try {
    StandinServer server(service, std::move(settings));
    // Bind returns the port actually bound, which differs from the option when 0 asks for a free
    // one; a negative value means failure.
    const int port = server.Bind(options.port);
    if (port < 0) {
      return Fail("cannot listen on 127.0.0.1:" + std::to_string(options.port) +
                  ": the port is in use or not allowed");
    }
    std::promise<void> servedPromise;
    std::future<void> served = servedPromise.get_future();
    // The stopper waits in sigwait for SIGINT or SIGTERM. It holds server, served and stopSignals
    // by reference; all of them outlive it because it is joined before the try block ends.
    std::thread stopper([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      server.Stop();
      // The server waits for idle keep-alive connections to time out;
      // a stand-in asked to stop does not keep its clients waiting.
      if (served.wait_for(kStopGrace) == std::future_status::timeout) std::_Exit(0);
    });
    // Printed and flushed only after Bind succeeded, so a reader of stdout can connect as soon as
    // it sees this line.
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    const bool ok = server.Serve();
    // Once this is set, a stopper that was signalled sees the future ready and does not force the
    // exit.
    servedPromise.set_value();
    // If Serve() ended without a signal, the stopper is still in sigwait. This SIGTERM wakes it so
    // that join can return; it then calls Stop() and finds the future ready.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
