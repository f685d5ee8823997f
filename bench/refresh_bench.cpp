// A refresh against a full harvest, in the same run: a stand-in's data
// harvested (every prefecture, every category), then its month-later
// version (--mutate SEED:PERCENT) harvested in full and refreshed from the
// first harvest, counting requests. Projects both onto the whole country
// (about 10,500 result pages, 480,000 companies and their branch offices)
// at the public service's half second per request.
//
//   bench_refresh [COMPANIES [PERCENT]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "counting_host.h"
#include "harvest/my_thread.h"
#include "report/harvest_reuse.h"
#include "standin_process.h"
#include "web/cp932.h"
#include "web/text_file.h"
#include "whole_selection.h"

namespace {

struct Figures {
  int requests = 0;
  int pages = 0;  // Result pages and the warm-up.
  int details = 0;
  int offices = 0;
  int lines = 0;
  double seconds = 0;
};

Figures Run(orvane::test::StandinProcess& standin, const std::string& file,
            std::shared_ptr<orvane::CompanyReuse> reuse, const std::string& listed = {}) {
  standin.Stats(true);
  orvane::bench::CountingHost host;
  host.FSaveFileName = (standin.Folder() / file).string();
  orvane::HarvestSetup setup;
  setup.service.host = standin.Host();
  setup.service.caFile = standin.CaFile().string();
  setup.service.pauseMs = 0;
  setup.appDir = standin.Folder();
  setup.reuse = std::move(reuse);
  if (!listed.empty()) setup.listedFieldsFile = standin.Folder() / listed;
  std::filesystem::create_directories(setup.appDir / "db");
  const auto started = std::chrono::steady_clock::now();
  {
    orvane::TMyThread run(true, host, orvane::bench::Everything(), setup);
    run.Resume();
    run.WaitFor();
  }
  Figures f;
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const auto stats = standin.Stats();
  f.requests = stats.requestsTotal;
  f.pages = stats.Requests("search") + stats.Requests("form");
  f.details = stats.Requests("detail");
  f.offices = stats.Requests("office");
  f.lines = host.written;
  return f;
}

void Print(const char* name, const Figures& f) {
  std::printf("%-8s requests %7d = %5d pages + %6d details + %5d offices; %d lines; %.1f s\n", name,
              f.requests, f.pages, f.details, f.offices, f.lines, f.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int companies = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::string percent = argc > 2 ? argv[2] : "2";
  const std::vector<std::string> base = {"--companies", std::to_string(companies), "--seed", "3"};
  std::filesystem::path earlierCsv;
  std::filesystem::path earlierListed;
  int port = 0;
  {
    orvane::test::StandinProcess standin(base);
    port = standin.Port();
    Print("earlier", Run(standin, "earlier.csv", nullptr, "earlier.listed"));
    earlierCsv = std::filesystem::temp_directory_path() / "orvane-refresh-earlier.csv";
    earlierListed = std::filesystem::temp_directory_path() / "orvane-refresh-earlier.listed";
    std::filesystem::copy_file(standin.Folder() / "earlier.csv", earlierCsv,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(standin.Folder() / "earlier.listed", earlierListed,
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::vector<std::string> later = base;
  later.insert(later.end(), {"--mutate", "11:" + percent, "--port", std::to_string(port)});
  orvane::test::StandinProcess standin(later);
  const Figures full = Run(standin, "full.csv", nullptr);
  std::string error;
  std::shared_ptr<orvane::HarvestReuse> reuse = orvane::HarvestReuse::Open(
      earlierCsv, earlierListed, std::chrono::system_clock::now(), &error);
  if (!reuse) {
    std::fprintf(stderr, "cannot reuse: %s\n", error.c_str());
    return 1;
  }
  const Figures refresh = Run(standin, "refresh.csv", reuse);
  Print("full", full);
  Print("refresh", refresh);
  const double ratio = static_cast<double>(refresh.requests) / full.requests;
  std::printf("refresh / full requests = %.3f\n", ratio);

  // The whole country at 0.5 s a request: about 10,500 result pages for
  // about 527,000 rows (one per listed office); company and office pages
  // as many per row as measured here.
  constexpr double kPages = 10500;
  constexpr double kRows = 527000;
  const double fullPerRow = static_cast<double>(full.details + full.offices) / full.lines;
  const double refreshPerRow = static_cast<double>(refresh.details + refresh.offices) / full.lines;
  const double fullHours = (kPages + kRows * fullPerRow) * 0.5 / 3600;
  const double refreshHours = (kPages + kRows * refreshPerRow) * 0.5 / 3600;
  std::printf(
      "whole country at 0.5 s a request: full %.1f h (%.1f days), refresh %.1f h, with %s%% "
      "of companies in each kind of change\n",
      fullHours, fullHours / 24, refreshHours, percent.c_str());
  std::filesystem::remove(earlierCsv);
  std::filesystem::remove(earlierListed);
  return 0;
}
