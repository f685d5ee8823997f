// Entering a whole-country harvest into the history and extracting it
// again: wall time, bytes in and out, and peak memory of each, against
// plainly copying the same file (read, write, sync) in the same run.
//
//   bench_history [LINES] [FOLDER]
//
// The CSV file is what a harvest of every prefecture and trade writes from
// stand-in data sets (530,000 lines by default, as many as the whole
// country has); with FOLDER it and the history are left there.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "expected_csv.h"
#include "report/harvest_history.h"
#include "standin/generator.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  double seconds = 0;
  long peakKb = 0;
  bool ok = false;
};

// Runs `work` in a child process, so that its peak memory is its own and
// not that of making the file.
Run InChild(const std::function<bool()>& work) {
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.peakKb = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The lines of harvests of the whole country from data sets of 20,000
// companies each, until `lines` are written.
bool MakeCsv(const fs::path& file, long lines) {
  std::ofstream out(file, std::ios::binary);
  long written = 0;
  for (std::uint64_t seed = 1; written < lines; ++seed) {
    const auto dataset = orvane::standin::GenerateDataset(seed, 20'000);
    const std::string csv = orvane::test::ExpectedCsv(
        dataset, {{0, -1, "", "全都道府県", "全業種"}}, {"127.0.0.1:8443", {}});
    std::size_t at = csv.find("\r\n") + 2;  // The header once, from the first.
    if (seed == 1) out.write(csv.data(), static_cast<std::streamsize>(at));
    while (at < csv.size() && written < lines) {
      const std::size_t end = csv.find("\r\n", at) + 2;
      out.write(csv.data() + at, static_cast<std::streamsize>(end - at));
      at = end;
      ++written;
    }
  }
  return out.flush().good();
}

bool Copy(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char> buffer(1 << 20);
  bool ok = in >= 0 && out >= 0;
  for (ssize_t got; ok && (got = ::read(in, buffer.data(), buffer.size())) > 0;) {
    ok = ::write(out, buffer.data(), static_cast<std::size_t>(got)) == got;
  }
  ok = ok && ::fsync(out) == 0;
  ::close(in);
  ::close(out);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 530'000;
  const bool keepFiles = argc > 2;
  fs::path folder =
      keepFiles ? fs::path(argv[2]) : fs::temp_directory_path() / "orvane-bench-XXXXXX";
  if (keepFiles) {
    fs::create_directories(folder);
  } else {
    std::string pattern = folder.string();
    folder = ::mkdtemp(pattern.data());
  }
  const fs::path csv = folder / "harvest.csv";
  const fs::path history = folder / "history";
  fs::remove_all(history);

  if (!InChild([&] { return MakeCsv(csv, lines); }).ok) return 1;
  const auto csvBytes = fs::file_size(csv);

  // The same file read from the page cache by all three.
  const Run copy = InChild([&] { return Copy(csv, folder / "copy.csv"); });
  const Run enter = InChild([&] {
    orvane::HarvestToEnter harvest;
    harvest.csvFile = csv;
    harvest.identity = "everything";
    harvest.finishedAt = std::chrono::system_clock::now();
    harvest.lines = lines;
    const auto outcome = orvane::HarvestHistory(history).Enter(harvest);
    if (!outcome.error.empty()) std::fprintf(stderr, "%s\n", outcome.error.c_str());
    return outcome.entry.has_value();
  });
  const auto entry = orvane::HarvestHistory(history).Newest("everything");
  if (!copy.ok || !enter.ok || !entry) return 1;
  const Run extract = InChild([&] {
    const std::string error =
        orvane::HarvestHistory(history).ExtractCsv(*entry, folder / "extracted.csv");
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    return error.empty();
  });
  const bool same = extract.ok && fs::file_size(folder / "extracted.csv") == csvBytes;

  std::printf("CSV file: %ld lines, %.1f MB; zstd level %d\n", lines, csvBytes / 1e6,
              orvane::HarvestHistory::kCompressionLevel);
  std::printf("copy (read, write, sync): %.2f s, %.0f MB/s, peak RSS %ld KB\n", copy.seconds,
              csvBytes / 1e6 / copy.seconds, copy.peakKb);
  std::printf(
      "enter:   %.2f s (copy x %.2f), %.0f MB/s, %.1f MB -> %.1f MB (ratio %.2f), peak RSS %ld "
      "KB\n",
      enter.seconds, enter.seconds / copy.seconds, csvBytes / 1e6 / enter.seconds, csvBytes / 1e6,
      entry->csvStoredBytes / 1e6,
      static_cast<double>(csvBytes) / static_cast<double>(entry->csvStoredBytes), enter.peakKb);
  std::printf("extract: %.2f s (copy x %.2f), %.0f MB/s, %.1f MB -> %.1f MB, peak RSS %ld KB%s\n",
              extract.seconds, extract.seconds / copy.seconds, csvBytes / 1e6 / extract.seconds,
              entry->csvStoredBytes / 1e6, csvBytes / 1e6, extract.peakKb,
              same ? "" : " (DIFFERS)");
  if (!keepFiles) fs::remove_all(folder);
  return same ? 0 : 1;
}
