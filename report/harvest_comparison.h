// The differences between two harvest files, line by line.
//
// A line is known by its identity: licence number (業者ID), office name
// (営業所名), category label (業種分類) and area label (所在地都道府県). A
// line whose identity the older file lacks is new, one the newer file lacks
// is gone, and one in both with other values in some column is changed.
//
// The same identity twice in one file (a company with two offices of one
// name under a whole-country search, or an edited file) is not an error.
// Such lines are paired as follows: first each newer line with an older
// line of its identity and the very same values (unchanged), then the
// lines left over, in file order, first with first (changed); whatever is
// left then is new or gone.
//
// How it stays within a fixed memory: the older file is streamed once into
// a compact index, per line a hash of its identity, a hash of its values,
// its offset and its line number (32 bytes, no text), beside the sorted
// list of its licence numbers. The newer file is then streamed against that
// index: a line whose two hashes match an older line's is unchanged without
// another look at the older file. Only lines that differ are read again
// (by offset) to find their columns, and the change rows are made by
// reading those lines once more instead of being held in memory. Memory is
// thus the index, the licence numbers and a few words per differing line,
// whatever the lines hold (about 60 MB for two files of 530,000 lines,
// 80 MB when nearly every line differs). Hashes are 64 bits each, so two
// different lines pass as equal only if both hashes collide.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "change_class.h"
#include "change_summary.h"
#include "harvest_file.h"

namespace orvane {

// One row of the change file, UTF-8.
struct ChangeRow {
  ChangeKind kind = ChangeKind::Added;
  std::optional<ChangeClass> change;  // Set for a changed column.
  long long line = 0;                 // In the newer file (new, changed) or the older file (gone).
  std::string licence;
  std::string name;  // As the newer file has it, or the older for a gone line.
  std::string office;
  std::string category;
  std::string area;
  std::string column;  // The header name of the changed column.
  std::string before;
  std::string after;
};

class HarvestComparison {
 public:
  HarvestComparison();
  ~HarvestComparison();
  HarvestComparison(const HarvestComparison&) = delete;
  HarvestComparison& operator=(const HarvestComparison&) = delete;

  // Compares the two files; false when either cannot be read to its end,
  // with Error() naming the file and the line.
  bool Run(const std::filesystem::path& older, const std::filesystem::path& newer);

  const ChangeSummary& Summary() const { return summary_; }
  ChangeSummary& Summary() { return summary_; }
  CsvEncoding NewerEncoding() const;

  // Hands each change row to `visit`, in this order: new lines in the
  // newer file's order, gone lines in the older file's order, changed lines
  // in the newer file's order with their columns in column order. The
  // lines are read again from the files, which stay open. False when a
  // line cannot be read again or is not what it was (the file changed in
  // the meantime), or when `visit` returns false.
  bool ForEachRow(const std::function<bool(const ChangeRow&)>& visit);

  const HarvestFileError& Error() const { return error_; }
  std::string ErrorText(MessageLanguage language) const { return DescribeError(error_, language); }

  // A line of a file as the comparison remembers it.
  struct LineRef {
    std::uint64_t offset = 0;
    std::uint64_t values = 0;  // Hash of the 49 fields.
    long long number = 0;
  };

 private:
  struct State;

  bool Fail(const HarvestFileReader& reader);
  bool Reread(HarvestFileReader& reader, const LineRef& ref, HarvestLine& line);

  std::unique_ptr<State> state_;
  ChangeSummary summary_;
  HarvestFileError error_;
};

}  // namespace orvane
