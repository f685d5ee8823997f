/*
 * Runs the orvane-standin executable as a child process for the tests and reads its request
 * statistics. The constructor makes a private temporary folder, forks and execs the child with
 * port 0 (and a CA output file unless "--plain" is given), sends its stderr to a file in that
 * folder, and reads the port from the first line it prints. Stop ends the child with SIGTERM and
 * falls back to SIGKILL after a grace period; the destructor calls it and deletes the folder.
 * Stats fetches /__stats through a fresh libcurl handle, parses it with JsonValue and copies the
 * fields into StandinStats.
 */
#include "standin_process.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "json_value.h"

#ifndef ORVANE_STANDIN_PATH
#error "ORVANE_STANDIN_PATH must name the orvane-standin executable"
#endif

namespace orvane::test {
namespace {

// Limits the whole wait for the child's first line, however many partial reads it takes.
constexpr auto kStartTimeout = std::chrono::seconds(30);
// Grace period after SIGTERM before Stop falls back to SIGKILL.
constexpr auto kStopTimeout = std::chrono::seconds(10);
constexpr std::string_view kListening = "listening on 127.0.0.1:";

std::filesystem::path MakeFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::string pattern = (base / "orvane-standin-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place inside the string's buffer and creates a unique folder,
  // so the changed pattern is the folder's path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line the child writes, or what it wrote before ending or
// timing out.
std::string ReadFirstLine(int fd) {
  std::string line;
  // One deadline for the whole loop, so repeated short reads cannot stretch the wait; end of file
  // (the child exited), an error or the timeout ends it early.
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  // With no newline this is everything read, which the constructor puts into its error message.
  return line.substr(0, line.find('\n'));
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

StandinStats ReadStats(const JsonValue& json) {
  StandinStats stats;
  // Each member of "requests" maps a route to its count, truncated to int.
  if (const JsonValue* requests = json.Get("requests")) {
    for (const auto& [route, count] : requests->members) {
      stats.requests[route] = static_cast<int>(count.number);
    }
  }
  stats.requestsTotal = static_cast<int>(json.NumberOr("requests_total", 0));
  stats.connections = static_cast<int>(json.NumberOr("connections", 0));
  stats.tlsHandshakes = static_cast<int>(json.NumberOr("tls_handshakes", 0));
  stats.tlsResumed = static_cast<int>(json.NumberOr("tls_resumed", 0));
  // The two gap fields read as -1 when the JSON lacks them, the counts as 0.
  stats.minGapMs = json.NumberOr("min_gap_ms", -1);
  stats.minIdleGapMs = json.NumberOr("min_idle_gap_ms", -1);
  stats.expiredAnswers = static_cast<int>(json.NumberOr("expired_answers", 0));
  stats.outageAnswers = static_cast<int>(json.NumberOr("outage_answers", 0));
  stats.deepPageRefusals = static_cast<int>(json.NumberOr("deep_page_refusals", 0));
  stats.detailLicences = static_cast<int>(json.NumberOr("detail_licences", 0));
  stats.maxDetailFetchesPerLicence =
      static_cast<int>(json.NumberOr("max_detail_fetches_per_licence", 0));
  stats.repeatedDetailFetches = static_cast<int>(json.NumberOr("repeated_detail_fetches", 0));
  if (const JsonValue* log = json.Get("log")) {
    for (const JsonValue& e : log->items) {
      StandinLogEntry entry;
      entry.route = e.StringOr("route");
      entry.ordinal = static_cast<int>(e.NumberOr("ordinal", 0));
      entry.method = e.StringOr("method");
      entry.path = e.StringOr("path");
      entry.version = e.StringOr("version");
      entry.body = e.StringOr("body");
      entry.userAgent = e.StringOr("user_agent");
      entry.cookie = e.StringOr("cookie");
      entry.referer = e.StringOr("referer");
      entry.contentType = e.StringOr("content_type");
      entry.fault = e.StringOr("fault");
      stats.log.push_back(std::move(entry));
    }
  }
  return stats;
}

}  // namespace

int StandinStats::Requests(const std::string& route) const {
  const auto it = requests.find(route);
  return it == requests.end() ? 0 : it->second;
}

std::filesystem::path StandinProcess::ExecutablePath() { return ORVANE_STANDIN_PATH; }

StandinProcess::StandinProcess(std::vector<std::string> extraArgs) : folder_(MakeFolder()) {
  // "--plain" anywhere among the extra arguments selects http and drops the CA file.
  for (const std::string& arg : extraArgs) plain_ = plain_ || arg == "--plain";
  // With port 0 the child picks a free port and reports it in its first line.
  std::vector<std::string> args = {ExecutablePath().string(), "--port", "0"};
  if (!plain_) {
    caFile_ = folder_ / "ca.pem";
    args.insert(args.end(), {"--ca-out", caFile_.string()});
  }
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  // argv points into the strings of args, which the forked child inherits unchanged, so they stay
  // valid until execv.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string errorLog = (folder_ / "stderr.txt").string();

  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the executed program; dup2 gives the new stdout
  // descriptor without that flag, so only it survives exec.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Taken before fork so the child can tell whether this process already ended before the death
  // signal was set up.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls until exec. The stand-in dies with the
    // test, even when the test crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before prctl would never trigger the signal, so the child quits instead
    // of running unowned.
    if (getppid() != parent) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    // The log path was built before fork, so the child needs no allocation here.
    const int err = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Closing the parent's write end lets read see end of file once the child exits.
  close(out[1]);
  const std::string line = ReadFirstLine(out[0]);
  // Nothing else is read from the pipe; the stand-in writes only this line.
  close(out[0]);
  // A throwing constructor gets no destructor call, so the child is stopped and the folder removed
  // here, with stderr read before the folder goes.
  if (!line.starts_with(kListening)) {
    Stop();
    std::error_code ignored;
    const std::string errors = ReadText(errorLog);
    std::filesystem::remove_all(folder_, ignored);
    throw std::runtime_error("orvane-standin did not start: \"" + line + "\" " + errors);
  }
  port_ = std::atoi(line.c_str() + kListening.size());
  host_ = "127.0.0.1:" + std::to_string(port_);
}

StandinProcess::~StandinProcess() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string StandinProcess::BaseUrl() const { return (plain_ ? "http://" : "https://") + host_; }

// Returns the exit status of a normal exit, otherwise -1 (killed by a signal, forced after the
// timeout, or no child running); setting pid_ to -1 makes later calls return at once.
int StandinProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  pid_t done = 0;
  // Polls every 10 ms rather than blocking, so the wait can end at the deadline.
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

StandinStats StandinProcess::Stats(bool reset) const {
  // A fresh handle per call keeps this request off any test client's connection and cookies.
  CURL* curl = curl_easy_init();
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  std::string body;
  // "?reset=1" is added only when reset is asked for.
  const std::string url = BaseUrl() + "/__stats" + (reset ? "?reset=1" : "");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  if (!caFile_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile_.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    throw std::runtime_error(std::string("GET /__stats failed: ") + curl_easy_strerror(code));
  }
  const std::optional<JsonValue> json = JsonValue::Parse(body);
  // Only the first 200 bytes of the body go into the message.
  if (!json) throw std::runtime_error("GET /__stats gave no JSON: " + body.substr(0, 200));
  StandinStats stats = ReadStats(*json);
  // This call's own connection (a fresh handle) was counted too.
  stats.connections = std::max(0, stats.connections - 1);
  if (!plain_) stats.tlsHandshakes = std::max(0, stats.tlsHandshakes - 1);
  return stats;
}

}  // namespace orvane::test
