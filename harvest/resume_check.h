// Whether an unfinished run can be gone on with: its journal's records fit
// together and fit the plan it names, and its CSV file is the file it left.
// Nothing in the journal is taken on trust: a journal whose values do not
// fit is treated as a damaged one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "harvest/csv_resume.h"
#include "harvest/run_journal.h"

namespace orvane {

enum class ResumeState {
  Ok,
  FileMissing,
  FileShorter,
  FileChanged,
  FileUnreadable,
  JournalDamaged,  // Its records do not fit together, the plan or the file.
};

struct ResumeCheck {
  ResumeState state = ResumeState::JournalDamaged;
  std::string why;  // For the log.
  CsvMark mark;
  // Bytes after the mark: a line the run had not recorded yet, to cut.
  long long tailBytes = 0;
};

ResumeCheck CheckResume(RunJournal& journal, const std::filesystem::path& csvFile);

// The rows whose line may follow the journal's mark: the next two of the
// page in hand, or, once every search is done, the next two left out.
std::vector<ListedRow> RowsExpectedNext(RunJournal& journal, int planSteps);

// The steps of a plan as its text counts them (a line each).
int StepsOfPlan(const std::string& planText);

}  // namespace orvane
