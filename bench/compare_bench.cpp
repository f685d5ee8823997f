// Comparing two whole-country harvest files: two code page 932 files of N
// lines (530,000 by default, about the whole country) made from a fixed
// seed, the newer with about 1% of lines gone, 1% new and 2% changed (or
// CHANGED% changed, up to 97, to see the cost of many differences). Each
// step runs in a child process so that its peak resident memory is its
// own: reading both files alone (the baseline), then the comparison with
// the change file written. Prints wall time and peak RSS of each, and the
// comparison against the baseline as a ratio.
//
//   bench_compare [LINES [CHANGED% [FOLDER]]]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "child_step.h"
#include "harvest/company_record.h"
#include "harvest_lines.h"
#include "report/change_file.h"
#include "report/harvest_comparison.h"
#include "web/cp932.h"

namespace {

using orvane::bench::InChild;
using orvane::bench::LineMaker;
using orvane::bench::Step;
using orvane::bench::WriteLine;

// Both files at once, line by line, so that making them takes no memory.
void MakeFiles(long lines, unsigned changed, const std::filesystem::path& older,
               const std::filesystem::path& newer) {
  LineMaker maker(20261112);
  std::ofstream a(older, std::ios::binary);
  std::ofstream b(newer, std::ios::binary);
  a << orvane::CsvHeaderLine() << "\r\n";
  b << orvane::CsvHeaderLine() << "\r\n";
  long written = 0;
  for (long company = 1; written < lines; ++company) {
    const int offices = 1 + (maker.Next(10) == 0) + (maker.Next(20) == 0);
    for (int office = 0; office < offices && written < lines; ++office, ++written) {
      orvane::CompanyRecord r = maker.Make(company, office);
      WriteLine(a, r);
      const unsigned fate = maker.Next(100);
      if (fate == 0) continue;  // Gone.
      if (fate >= 100 - changed) maker.Change(r);
      WriteLine(b, r);
      if (fate == 3) WriteLine(b, maker.Make(company + 10000000, 0));  // New.
    }
  }
}

bool ReadBoth(const std::filesystem::path& older, const std::filesystem::path& newer) {
  for (const auto& path : {older, newer}) {
    orvane::HarvestFileReader reader;
    orvane::HarvestLine line;
    if (!reader.Open(path)) return false;
    while (reader.Next(line)) {
    }
    if (reader.Failed()) return false;
  }
  return true;
}

bool Compare(const std::filesystem::path& older, const std::filesystem::path& newer) {
  orvane::HarvestComparison comparison;
  if (!comparison.Run(older, newer)) {
    std::fprintf(stderr, "%s\n", comparison.ErrorText(orvane::MessageLanguage::English).c_str());
    return false;
  }
  const auto& s = comparison.Summary();
  std::printf("  lines: %lld new, %lld gone, %lld changed, %lld unchanged\n", s.added.lines,
              s.gone.lines, s.changed.lines, s.unchanged.lines);
  std::printf("  companies: %lld new, %lld gone, %lld changed, %lld unchanged\n", s.added.companies,
              s.gone.companies, s.changed.companies, s.unchanged.companies);
  const auto out = orvane::ChangeFilePath(newer);
  return orvane::WriteChangeFile(comparison, out, comparison.NewerEncoding()) ==
         orvane::ChangeFileResult::Written;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 530000;
  const unsigned changed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2;
  const std::filesystem::path folder = argc > 3
                                           ? std::filesystem::path(argv[3])
                                           : std::filesystem::temp_directory_path() /
                                                 ("bench-compare-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto older = folder / "older.csv";
  const auto newer = folder / "newer.csv";
  MakeFiles(lines, changed, older, newer);
  std::printf("%ld lines: older %.0f MB, newer %.0f MB\n", lines,
              static_cast<double>(std::filesystem::file_size(older)) / 1e6,
              static_cast<double>(std::filesystem::file_size(newer)) / 1e6);

  const Step read = InChild([&] { return ReadBoth(older, newer); });
  std::printf("read both files:  %6.2f s  peak RSS %6.1f MB\n", read.seconds,
              static_cast<double>(read.peakKiB) / 1024);
  const Step compare = InChild([&] { return Compare(older, newer); });
  std::printf("compare + write:  %6.2f s  peak RSS %6.1f MB  change file %.1f MB\n",
              compare.seconds, static_cast<double>(compare.peakKiB) / 1024,
              static_cast<double>(std::filesystem::file_size(orvane::ChangeFilePath(newer))) / 1e6);
  std::printf("compare / read: %.2f (time), %.2f (memory)\n", compare.seconds / read.seconds,
              static_cast<double>(compare.peakKiB) / static_cast<double>(read.peakKiB));
  if (argc <= 3) std::filesystem::remove_all(folder);
  return read.ok && compare.ok ? 0 : 1;
}
