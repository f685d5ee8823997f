// Requests per CSV line of a harvest of every prefecture in ten
// categories from a stand-in with N companies: every row's pages read
// anew (before), and each company read once per run (after), in the same
// run, against the figure to beat: one request per result page, one per
// distinct company and one per branch office listed. (One office page
// lists every office of a company, so after is below that figure.)
//
//   bench_requests [COMPANIES]
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "counting_host.h"
#include "harvest/catalog.h"
#include "harvest/my_thread.h"
#include "standin_process.h"
#include "web/cp932.h"
#include "web/text_file.h"

namespace {

// 全都道府県 with the first ten categories.
orvane::SelectionSnapshot TenCategories() {
  orvane::SelectionSnapshot s;
  s.areaModeText = orvane::Cp932Literal("（全都道府県）");
  for (const auto name : orvane::PrefectureNames()) {
    s.areas.push_back({orvane::Cp932Literal(name), true});
  }
  int n = 0;
  for (const auto& text : orvane::CategoryTexts()) {
    s.categories.push_back({orvane::Cp932Literal(text), n++ < 10});
  }
  s.selectAllAreas = true;
  return s;
}

// Field `index` of a CSV line whose fields are all quoted.
std::string Field(const std::string& line, int index) {
  std::size_t at = 0;
  for (int i = 0; i < index; ++i) at = line.find("\",\"", at) + 3;
  if (index == 0) at = 1;
  return line.substr(at, line.find('"', at) - at);
}

struct Figures {
  int lines = 0;
  int requests = 0;
  int searches = 0;
  int companies = 0;
  int branches = 0;
};

Figures Run(orvane::test::StandinProcess& standin, bool reuse) {
  standin.Stats(true);
  orvane::bench::CountingHost host;
  host.FSaveFileName = (standin.Folder() / (reuse ? "after.csv" : "before.csv")).string();
  orvane::HarvestSetup setup;
  setup.service.host = standin.Host();
  setup.service.caFile = standin.CaFile().string();
  setup.service.pauseMs = 0;
  setup.appDir = standin.Folder();
  setup.reuseCompanies = reuse;
  std::filesystem::create_directories(setup.appDir / "db");
  {
    orvane::TMyThread run(true, host, TenCategories(), setup);
    run.Resume();
    run.WaitFor();
  }
  const auto stats = standin.Stats();
  Figures f;
  f.requests = stats.requestsTotal;
  f.searches = stats.Requests("search") + stats.Requests("form");
  std::set<std::string> companies;
  std::set<std::pair<std::string, std::string>> branches;
  const std::string head = orvane::Cp932Literal("主たる営業所");
  const auto lines = orvane::LoadLinesFromFile(host.FSaveFileName);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    ++f.lines;
    const std::string licence = Field(lines[i], 0);
    const std::string office = Field(lines[i], 9);
    companies.insert(licence);
    if (office != head) branches.insert({licence, office});
  }
  f.companies = static_cast<int>(companies.size());
  f.branches = static_cast<int>(branches.size());
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int companies = argc > 1 ? std::atoi(argv[1]) : 2000;
  orvane::test::StandinProcess standin({"--companies", std::to_string(companies)});
  const Figures before = Run(standin, false);
  const Figures after = Run(standin, true);
  const int floor = after.searches + after.companies + after.branches;
  std::printf("companies %d; lines %d before, %d after\n", companies, before.lines, after.lines);
  std::printf("requests before %d = %.3f per line\n", before.requests,
              static_cast<double>(before.requests) / before.lines);
  std::printf("requests after  %d = %.3f per line (%.3f of before)\n", after.requests,
              static_cast<double>(after.requests) / after.lines,
              static_cast<double>(after.requests) / before.requests);
  std::printf(
      "figure to beat  %d = %d result pages and warm-up + %d companies + %d branches "
      "(%.3f per line); after / figure = %.3f\n",
      floor, after.searches, after.companies, after.branches,
      static_cast<double>(floor) / after.lines, static_cast<double>(after.requests) / floor);
  const bool same = orvane::ReadWholeFile(standin.Folder() / "before.csv") ==
                    orvane::ReadWholeFile(standin.Folder() / "after.csv");
  std::printf("the two files are %s\n", same ? "byte for byte the same" : "DIFFERENT");
  return same ? 0 : 1;
}
