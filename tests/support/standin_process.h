// Runs orvane-standin for a test: started on a free port with a
// certificate authority of its own, stopped and reaped when the object
// goes. Fetcher, reader, window and command-line tests share it.
//
//   orvane::test::StandinProcess standin({"--companies", "40", "--fault", "detail 2 status 503"});
//   settings.host = standin.Host();          // "127.0.0.1:PORT"
//   settings.caFile = standin.CaFile();
//   ... harvest ...
//   EXPECT_EQ(standin.Stats().Requests("detail"), 40);
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvane::test {

struct StandinLogEntry {
  std::string route;  // form, search, detail, office, echo, redirect, other
  int ordinal = 0;    // Of the request on its route, from 1.
  std::string method;
  std::string path;  // Path and query as sent.
  std::string version;
  std::string body;
  std::string userAgent;
  std::string cookie;
  std::string referer;
  std::string contentType;
  std::string fault;  // The fault rule applied, as written.
};

struct StandinStats {
  std::map<std::string, int> requests;  // By route name.
  int requestsTotal = 0;
  int connections = 0;
  int tlsHandshakes = 0;
  int tlsResumed = 0;
  double minGapMs = -1;  // -1 until two requests came.
  // From the end of an answer to the arrival of the next request; -1 until
  // a request came after an answer.
  double minIdleGapMs = -1;
  int expiredAnswers = 0;    // Search, detail and office requests of expired sessions.
  int outageAnswers = 0;     // Requests refused by the outage.
  int deepPageRefusals = 0;  // Result pages refused beyond the deep-page limit.
  // Detail requests per licence number, whatever their answers: how many
  // licences, the most requests of one, and the requests beyond the first.
  int detailLicences = 0;
  int maxDetailFetchesPerLicence = 0;
  int repeatedDetailFetches = 0;
  std::vector<StandinLogEntry> log;

  int Requests(const std::string& route) const;
};

class StandinProcess {
 public:
  // Starts the stand-in with `extraArgs` after "--port 0 --ca-out FILE"
  // (no --ca-out with "--plain"), and waits for its "listening on" line.
  // The stand-in ends when the thread that started it ends (so it never
  // outlives a crashed test): start it on a thread that outlives the object.
  // Throws std::runtime_error, with what the stand-in wrote to its error
  // stream, when it does not start.
  explicit StandinProcess(std::vector<std::string> extraArgs = {});
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  const std::string& Host() const { return host_; }  // "127.0.0.1:PORT"
  int Port() const { return port_; }
  // The PEM file to trust; empty with --plain.
  const std::filesystem::path& CaFile() const { return caFile_; }
  // "https://127.0.0.1:PORT", or "http://…" with --plain.
  std::string BaseUrl() const;
  pid_t Pid() const { return pid_; }
  // A temporary folder that lives as long as this object.
  const std::filesystem::path& Folder() const { return folder_; }

  // GETs /__stats; with `reset` the stand-in forgets what it has seen
  // after reporting it. The connection and handshake this call makes are
  // left out of the counts. Throws std::runtime_error when it cannot.
  StandinStats Stats(bool reset = false) const;

  // Sends SIGTERM and reaps the process; returns its exit status, or -1 if
  // it had to be killed. The destructor does this when it was not done.
  int Stop();

  // The orvane-standin this build made.
  static std::filesystem::path ExecutablePath();

 private:
  std::filesystem::path folder_;
  std::filesystem::path caFile_;
  std::string host_;
  int port_ = 0;
  bool plain_ = false;
  pid_t pid_ = -1;
};

}  // namespace orvane::test
