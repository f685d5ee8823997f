// Harvest files for the workbook tests, and the workbooks read back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "harvest_fakes.h"
#include "harvest_files.h"
#include "report/workbook_writer.h"
#include "workbook_cells.h"

namespace orvane::test {

// 「R09年01月01日」 for 2027-01-01.
inline std::string Reiwa(std::chrono::sys_days day) {
  // The era year is the calendar year minus 2018, printed with two digits. Month and day are
  // zero-padded as well.
  const std::chrono::year_month_day d{day};
  char text[64];
  std::snprintf(text, sizeof text, "R%02d年%02u月%02u日", static_cast<int>(d.year()) - 2018,
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return text;
}

// Builds the から…まで period text that ParseLicencePeriod reads, with both ends in era form.
inline std::string Period(std::chrono::sys_days start, std::chrono::sys_days end) {
  return Reiwa(start) + "から" + Reiwa(end) + "まで";
}

// 「03/31/2028」, as the reader gives a date cell.
inline std::string SheetDate(std::chrono::sys_days day) {
  // Month, day and four-digit year, zero-padded, so the expected text can be compared with the
  // read-back text directly.
  const std::chrono::year_month_day d{day};
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()), static_cast<int>(d.year()));
  return text;
}

class WorkbookTest : public testing::Test {
 protected:
  void SetUp() override {
    // An empty program path means no office program was found, and every test of this fixture then
    // skips instead of failing.
    if (*OfficeProgram() == '\0') GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  }

  std::filesystem::path Harvest(const std::vector<HarvestFields>& lines,
                                CsvEncoding encoding = CsvEncoding::Cp932) {
    return WriteFile(sandbox_.Dir() / "harvest.csv", HarvestText(lines, encoding));
  }

  // Writes the workbook of `input` and reads it back.
  std::map<std::string, SheetRows> Write(const WorkbookInput& input) {
    const auto xlsx = sandbox_.Dir() / "book.xlsx";
    // result_ keeps the last WorkbookResult, so tests can check its status and figures after
    // Write.
    result_ = WriteWorkbook(input, xlsx);
    EXPECT_TRUE(result_.Written()) << result_.errorEnglish;
    // The sheets are read back through the office program and keyed by sheet name. An empty map
    // means nothing could be read.
    auto sheets = ReadWorkbook(xlsx, sandbox_.Dir());
    EXPECT_FALSE(sheets.empty()) << "LibreOffice could not read the workbook";
    return sheets;
  }

  Sandbox sandbox_;
  WorkbookResult result_;
};

}  // namespace orvane::test
