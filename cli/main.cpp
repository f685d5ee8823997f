// orvane-harvest: the window's harvest, unattended, from a terminal or a
// scheduler.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "cli_options.h"
#include "cli_selection.h"
#include "console_host.h"
#include "harvest/catalog.h"
#include "harvest/my_thread.h"
#include "web/cp932.h"

namespace orvane::cli {
namespace {

constexpr int kExitWritten = 0;
constexpr int kExitNothingFound = 1;
constexpr int kExitUsage = 2;
constexpr int kExitServiceFailed = 3;
constexpr int kExitCsvFailed = 4;
constexpr int kExitInterrupted = 130;

std::filesystem::path ExecutableDir() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

std::filesystem::path AreaDatabasePath() { return ExecutableDir() / "db" / "vux_data.db"; }

int UsageError(const std::string& message) {
  std::fprintf(stderr, "orvane-harvest: %s\nTry 'orvane-harvest --help' for more information.\n",
               message.c_str());
  return kExitUsage;
}

int ListCities(int prefecture) {
  AreaDatabase areas(AreaDatabasePath());
  const AreaNames cities = areas.Query(AreaListSql(prefecture));
  if (!cities.ok) {
    std::fprintf(stderr, "orvane-harvest: cannot read %s: %s\n", areas.Path().c_str(),
                 cities.error.c_str());
    return kExitUsage;
  }
  for (const auto& name : cities.names) std::printf("%s\n", name.c_str());
  return 0;
}

// A folder of this run's own for the response file, so that runs started
// side by side (or next to the window) never read each other's pages.
class RunFolder {
 public:
  RunFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-harvest-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      std::filesystem::create_directories(path_ / "db");
    }
  }
  ~RunFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

int ExitCodeFor(int harvestResult) {
  switch (harvestResult) {
    case kCompaniesWritten:
      return kExitWritten;
    case kNothingWritten:
      return kExitNothingFound;
    case kCsvNotCreated:
    case kCsvWriteFailed:
      return kExitCsvFailed;
    default:
      return kExitServiceFailed;
  }
}

void ReportOutcome(int harvestResult, const CliOptions& options, const ConsoleHost& host) {
  switch (harvestResult) {
    case kCompaniesWritten:
      if (!options.quiet) {
        std::fprintf(stderr, "%d companies written to %s\n", host.CompaniesWritten(),
                     options.out.c_str());
      }
      break;
    case kNothingWritten:
      if (!options.quiet) std::fprintf(stderr, "no company found\n");
      break;
    case kServiceFailed:
      std::fprintf(stderr,
                   "orvane-harvest: the service could not be reached or reported a failure; "
                   "try again later (the lines written so far are in %s)\n",
                   options.out.c_str());
      break;
    case kCsvNotCreated:
      std::fprintf(stderr, "orvane-harvest: cannot create %s\n", options.out.c_str());
      break;
    case kCsvWriteFailed:
      std::fprintf(stderr,
                   "orvane-harvest: writing %s failed (disk full?); it keeps its "
                   "complete lines\n",
                   options.out.c_str());
      break;
    default:
      std::fprintf(stderr, "orvane-harvest: an unexpected error stopped the run\n");
      break;
  }
}

int Harvest(const CliOptions& options) {
  // SIGINT and SIGTERM are taken by a thread of their own, which asks the
  // run to stop; the run then closes the file with its complete lines.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  AreaDatabase areas(AreaDatabasePath());
  const SelectionBuild build = BuildSelection(options, areas);
  if (!build.error.empty()) return UsageError(build.error);

  RunFolder folder;
  if (folder.Path().empty()) {
    std::fprintf(stderr, "orvane-harvest: cannot create a temporary folder\n");
    return kExitCsvFailed;
  }

  const ConsoleHost::Style style = options.quiet             ? ConsoleHost::Style::Quiet
                                   : ::isatty(STDERR_FILENO) ? ConsoleHost::Style::Terminal
                                                             : ConsoleHost::Style::Lines;
  ConsoleHost host(style, stderr);
  host.FSaveFileName = options.out;

  HarvestSetup setup;
  if (!options.service.empty()) setup.service.host = options.service;
  setup.service.caFile = options.caFile;
  setup.service.pauseMs = options.pauseMs.value_or(ServiceSettings::kMinimumPauseMs);
  setup.appDir = folder.Path();
  setup.csvEncoding = options.encoding;

  TMyThread run(true, host, build.selection, setup);
  std::atomic<bool> done{false};
  std::atomic<bool> interrupted{false};
  std::thread watcher([&] {
    const timespec tick{0, 100'000'000};
    while (!done) {
      if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) {
        interrupted = true;
        run.Terminate();
      }
    }
  });
  run.Resume();
  run.WaitFor();
  done = true;
  watcher.join();

  const int result = host.FHarvestResult;
  if (interrupted) {
    std::fprintf(stderr, "orvane-harvest: interrupted; %s keeps its complete lines\n",
                 options.out.c_str());
    return kExitInterrupted;
  }
  ReportOutcome(result, options, host);
  return ExitCodeFor(result);
}

int Main(int argc, char** argv) {
  const ParseResult parsed = ParseCommandLine({argv + 1, argv + argc});
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const CliOptions& options = parsed.options;
  switch (options.command) {
    case Command::Help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case Command::Version:
      std::printf("orvane-harvest %s\n", ORVANE_VERSION);
      return 0;
    case Command::ListPrefectures:
      for (int n = 1; n <= kPrefectureCount; ++n) {
        std::printf("%d\t%s\n", n, std::string(PrefectureNames()[n - 1]).c_str());
      }
      return 0;
    case Command::ListCategories: {
      const auto texts = CategoryTexts();
      for (std::size_t i = 0; i < texts.size(); ++i) std::printf("%zu\t%s\n", i, texts[i].c_str());
      return 0;
    }
    case Command::ListCities:
      return ListCities(options.cityMode);
    case Command::Harvest:
      break;
  }
  return Harvest(options);
}

}  // namespace
}  // namespace orvane::cli

int main(int argc, char** argv) { return orvane::cli::Main(argc, argv); }
