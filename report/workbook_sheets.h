// The sheets of the workbook, each written in one go, in the order they
// appear: rows only go downwards (see xlsx_book.h).
#pragma once

#include <array>

#include "change_class.h"
#include "change_file_reader.h"
#include "harvest_file.h"
#include "licence_facts.h"
#include "workbook_writer.h"
#include "xlsx_book.h"

namespace orvane {

// 一覧: every line of `reader` (just opened) with its derived values; the
// facts of each line go to `facts`. False when the reader failed.
bool WriteListSheet(XlsxBook& book, HarvestFileReader& reader, const WorkbookInput& input,
                    LicenceFacts& facts, WorkbookFigures& figures);

// 期限間近: each company's line read again from `reader`. False when the
// reader failed.
bool WriteExpirySheet(XlsxBook& book, HarvestFileReader& reader, const WorkbookInput& input,
                      LicenceFacts& facts, WorkbookFigures& figures);

// 集計 and its chart.
void WriteCountsSheet(XlsxBook& book, LicenceFacts& facts, const WorkbookInput& input,
                      WorkbookFigures& figures);

inline constexpr std::size_t kChangeKindCount = 3;

struct ChangeFileCounts {
  // 新規, 消滅, 変更.
  std::array<long long, kChangeKindCount> rows{};
  std::array<long long, kChangeKindCount> licences{};  // Distinct 許可番号.
  std::array<long long, kChangeClassCount> classRows{};
};

// Reads the change file through once, before anything is written, so that
// a file that is no change file stops the workbook before it starts.
// False, with `reader`'s error, when the file cannot be read.
bool CountChangeFile(const std::filesystem::path& path, ChangeFileReader& reader,
                     ChangeFileCounts& counts);

// 変更: the change file's counts, then its rows read through `rows`.
// False, with `rows`' error, when the file cannot be read again.
bool WriteChangeSheet(XlsxBook& book, const WorkbookInput& input, const ChangeFileCounts& counts,
                      ChangeFileReader& rows, WorkbookFigures& figures);

}  // namespace orvane
