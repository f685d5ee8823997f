// Writing the workbook of a whole-country harvest file: a code page 932
// file of N lines (530,000 by default, about the whole country) made from
// a fixed seed as the comparison benchmark makes it, each company's
// licence period placed somewhere in five years so that some end soon.
// Each step runs in a child process so that its peak resident memory is
// its own: reading the file alone (the baseline), then writing the
// workbook. Prints wall time and peak RSS of each, the workbook's size, and
// the workbook against the baseline as a ratio.
//
//   bench_workbook [LINES [FOLDER]]   (a FOLDER given keeps the files)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "child_step.h"
#include "harvest/company_record.h"
#include "harvest_lines.h"
#include "report/harvest_file.h"
#include "report/workbook_writer.h"
#include "web/cp932.h"

namespace {

using namespace std::chrono;
using orvane::bench::InChild;
using orvane::bench::LineMaker;
using orvane::bench::Step;

constexpr sys_days kHarvestDay{year{2026} / 12 / 1};

std::string Reiwa(sys_days day) {
  const year_month_day d{day};
  char text[64];
  std::snprintf(text, sizeof text, "R%02d年%02u月%02u日", static_cast<int>(d.year()) - 2018,
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return orvane::Cp932Literal(text);
}

// A company's period: five years from a day of the last five, the same
// for each of its lines.
std::string PeriodOf(long company) {
  const sys_days start = kHarvestDay - days{1826} + days{(company * 7919) % 1826};
  const sys_days end = sys_days{year_month_day{start} + years{5}} - days{1};
  return Reiwa(start) + orvane::Cp932Literal("から") + Reiwa(end) + orvane::Cp932Literal("まで");
}

void MakeFile(long lines, const std::filesystem::path& csv) {
  LineMaker maker(20261201);
  std::ofstream out(csv, std::ios::binary);
  out << orvane::CsvHeaderLine() << "\r\n";
  long written = 0;
  for (long company = 1; written < lines; ++company) {
    const int offices = 1 + (maker.Next(10) == 0) + (maker.Next(20) == 0);
    const std::string period = PeriodOf(company);
    for (int office = 0; office < offices && written < lines; ++office, ++written) {
      orvane::CompanyRecord r = maker.Make(company, office);
      r[16] = period;
      orvane::bench::WriteLine(out, r);
    }
  }
}

bool ReadAlone(const std::filesystem::path& csv) {
  orvane::HarvestFileReader reader;
  orvane::HarvestLine line;
  if (!reader.Open(csv)) return false;
  while (reader.Next(line)) {
  }
  return !reader.Failed();
}

bool Write(const std::filesystem::path& csv, const std::filesystem::path& xlsx) {
  orvane::WorkbookInput input;
  input.harvestFile = csv;
  input.harvestDate = year_month_day{kHarvestDay};
  const orvane::WorkbookResult result = orvane::WriteWorkbook(input, xlsx);
  if (!result.Written()) {
    std::fprintf(stderr, "%s\n", result.errorEnglish.c_str());
    return false;
  }
  const auto& f = result.figures;
  std::printf("  %lld lines, %lld companies, %lld ending soon, %lld periods unreadable\n", f.lines,
              f.companies, f.expiring, f.unreadablePeriods);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 530000;
  const bool keep = argc > 2;
  const std::filesystem::path folder = keep ? std::filesystem::path(argv[2])
                                            : std::filesystem::temp_directory_path() /
                                                  ("bench-workbook-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto csv = folder / "harvest.csv";
  const auto xlsx = folder / "harvest.xlsx";
  MakeFile(lines, csv);
  std::printf("%ld lines: %.0f MB\n", lines,
              static_cast<double>(std::filesystem::file_size(csv)) / 1e6);

  const Step read = InChild([&] { return ReadAlone(csv); });
  std::printf("read the file:    %6.2f s  peak RSS %6.1f MB\n", read.seconds,
              static_cast<double>(read.peakKiB) / 1024);
  const Step write = InChild([&] { return Write(csv, xlsx); });
  std::printf("write workbook:   %6.2f s  peak RSS %6.1f MB  workbook %.1f MB\n", write.seconds,
              static_cast<double>(write.peakKiB) / 1024,
              write.ok ? static_cast<double>(std::filesystem::file_size(xlsx)) / 1e6 : 0.0);
  std::printf("workbook / read: %.2f (time), %.2f (memory)\n", write.seconds / read.seconds,
              static_cast<double>(write.peakKiB) / static_cast<double>(read.peakKiB));
  if (!keep) std::filesystem::remove_all(folder);
  return read.ok && write.ok ? 0 : 1;
}
