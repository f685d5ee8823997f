/*
 * Decides whether an unfinished run can be resumed by checking its journal against itself, its
 * plan and its CSV file. CheckResume first reads the run's identity, its plan's step count, the
 * encoding and the file mark, and CheckRecords tests the recorded steps and rows against each
 * other and the plan. Only then is the file scanned against the mark. When the mark shows a file,
 * CheckLines matches the written rows to its line ends. TailIsExpectedLine then judges any bytes
 * past the mark against the rows RowsExpectedNext gives.
 */
#include "harvest/resume_check.h"

#include <algorithm>
#include <map>

#include "harvest/search_query.h"

namespace orvane {
namespace {

// Every journal fault leaves through here, with the reason kept for the log.
ResumeCheck Damaged(std::string why) {
  ResumeCheck check;
  check.state = ResumeState::JournalDamaged;
  check.why = std::move(why);
  return check;
}

// Strict order on (page, row): page 2 row 49 is before page 3 row 0, but page 3 row 0 is not
// before itself.
bool Before(int page, int row, int nextPage, int nextRow) {
  return page < nextPage || (page == nextPage && row < nextRow);
}

// Why the steps and rows do not fit together and the plan, or nothing.
std::string CheckRecords(const std::vector<StepState>& steps, const std::vector<RecordedRow>& rows,
                         int planSteps) {
  std::map<int, const StepState*> byStep;
  for (const StepState& step : steps) {
    // The search's page count, rounded up and widened so the sum cannot overflow; 0 hits give 0
    // pages, so nextPage must then be 1.
    const long long pages = (static_cast<long long>(step.hits) + kPageSize - 1) / kPageSize;
    if (step.step < 0 || step.step >= planSteps) return "a search outside the plan";
    // nextPage may be one past the last page and nextRow may equal kPageSize, so a search whose
    // pages are all consumed still passes.
    if (step.hits < 0 || step.nextPage < 1 || step.nextPage > pages + 1 || step.nextRow < 0 ||
        step.nextRow > kPageSize || step.rowsDone > step.hits) {
      return "the position of search " + std::to_string(step.step + 1);
    }
    // A step recorded twice is not rejected: the later record replaces the earlier one here.
    byStep[step.step] = &step;
  }
  for (const RecordedRow& row : rows) {
    const auto step = byStep.find(row.step);
    if (step == byStep.end()) return "a row of a search not begun";
    // A recorded row must lie strictly before its search's next position, since that position is
    // the first row not yet handled.
    if (row.page < 1 || row.row < 0 || row.row >= kPageSize ||
        !Before(row.page, row.row, step->second->nextPage, step->second->nextRow)) {
      return "the place of a row of search " + std::to_string(row.step + 1);
    }
    // Outcomes are stored as integers, so they are range-checked against the enum's ends.
    if (row.outcome < static_cast<int>(RowOutcome::Written) ||
        row.outcome > static_cast<int>(RowOutcome::LeftOut)) {
      return "the outcome of a row";
    }
  }
  return {};
}

// Why the written rows are not the file's lines, or nothing.
std::string CheckLines(const std::vector<RecordedRow>& rows, const CsvScan& scan,
                       const CsvMark& mark, CsvEncoding encoding) {
  // Only written rows own a line in the file; the csvLength of each is collected.
  std::vector<long long> lengths;
  for (const RecordedRow& row : rows) {
    if (row.outcome == static_cast<int>(RowOutcome::Written)) lengths.push_back(row.csvLength);
  }
  // Sorting removes any dependence on recording order; the sorted values must then equal the line
  // ends after the header, one for one.
  std::sort(lengths.begin(), lengths.end());
  const long long header = static_cast<long long>(HeaderBytes(encoding).size());
  // A negative mark means no file was begun, so any written row is an error.
  if (mark.length < 0) return lengths.empty() ? std::string() : "lines before the header";
  // The first line end must fall exactly at the header's byte length for this encoding.
  if (scan.lineEnds.empty() || scan.lineEnds.front() != header) return "the header line";
  // The four-iterator std::equal also requires equal counts; begin() + 1 is valid because the list
  // was just found non-empty.
  if (!std::equal(lengths.begin(), lengths.end(), scan.lineEnds.begin() + 1, scan.lineEnds.end())) {
    return "the lines the file holds";
  }
  // With no written rows this compares the header's end to the mark.
  if (scan.lineEnds.back() != mark.length) return "the end of the last line";
  return {};
}

}  // namespace

int StepsOfPlan(const std::string& planText) {
  // Counts newline characters, so a final line without one is not counted; empty text gives 0,
  // which CheckResume rejects.
  return static_cast<int>(std::count(planText.begin(), planText.end(), '\n'));
}

std::vector<ListedRow> RowsExpectedNext(RunJournal& journal, int planSteps) {
  std::vector<ListedRow> expected;
  const std::vector<StepState> steps = journal.Steps();
  // Searches are walked in plan order; the first one not done decides the answer.
  for (int index = 0; index < planSteps; ++index) {
    const auto step = std::find_if(steps.begin(), steps.end(),
                                   [&](const StepState& s) { return s.step == index; });
    if (step != steps.end() && step->done) continue;
    // The search the run was in: the rows of its page in hand from the
    // first not recorded (that one may be left out, waiting to be
    // recorded, while the next is written).
    if (step == steps.end()) return expected;
    const std::vector<ListedRow> page = journal.PageRows(index, step->nextPage);
    // At most two rows: the one at nextRow and the one after it, cut short at the page's end.
    for (int row = step->nextRow; row < static_cast<int>(page.size()) && row < step->nextRow + 2;
         ++row) {
      expected.push_back(page[static_cast<std::size_t>(row)]);
    }
    return expected;
  }
  // Only reached when every plan step is done; the first two left-out rows are offered, with an
  // empty third field.
  for (const RowPlace& place : journal.LeftOutRows()) {
    expected.push_back({place.licenceNo, place.officeName, ""});
    if (expected.size() == 2) break;
  }
  return expected;
}

ResumeCheck CheckResume(RunJournal& journal, const std::filesystem::path& csvFile) {
  const auto identity = journal.Identity();
  if (!identity) return Damaged("no run recorded");
  const int planSteps = StepsOfPlan(identity->plan);
  if (planSteps <= 0) return Damaged("no plan recorded");
  if (identity->encoding != static_cast<int>(CsvEncoding::Cp932) &&
      identity->encoding != static_cast<int>(CsvEncoding::Utf8Bom)) {
    return Damaged("the encoding");
  }
  const auto encoding = static_cast<CsvEncoding>(identity->encoding);
  const CsvMark mark = journal.Mark();
  const std::vector<StepState> steps = journal.Steps();
  const std::vector<RecordedRow> rows = journal.Rows();
  // -1 stands for no file yet, allowed only while no step is recorded; any lower value is invalid.
  if (mark.length < -1 || (mark.length < 0 && !steps.empty())) return Damaged("the file's mark");
  if (const std::string why = CheckRecords(steps, rows, planSteps); !why.empty()) {
    return Damaged(why);
  }

  // The default state is JournalDamaged until the file checks below set another.
  ResumeCheck check;
  check.mark = mark;
  const CsvScan scan = ScanCsvFile(csvFile, mark, encoding);
  switch (scan.state) {
    case CsvResume::Ok:
      break;
    case CsvResume::Missing:
      check.state = ResumeState::FileMissing;
      return check;
    case CsvResume::Shorter:
      check.state = ResumeState::FileShorter;
      return check;
    case CsvResume::Changed:
      check.state = ResumeState::FileChanged;
      check.why = "the bytes the journal vouches for";
      return check;
    case CsvResume::Unreadable:
      check.state = ResumeState::FileUnreadable;
      return check;
  }
  // With no file begun, the line and tail checks are skipped and the result is Ok with tailBytes
  // 0.
  if (mark.length >= 0) {
    if (const std::string why = CheckLines(rows, scan, mark, encoding); !why.empty()) {
      return Damaged(why);
    }
    // Bytes past the mark that TailIsExpectedLine rejects for the expected rows are treated as a
    // changed file, not a damaged journal.
    if (!TailIsExpectedLine(scan.tail, encoding, RowsExpectedNext(journal, planSteps))) {
      check.state = ResumeState::FileChanged;
      check.why = "bytes after the last recorded line";
      return check;
    }
    check.tailBytes = static_cast<long long>(scan.tail.size());
  }
  check.state = ResumeState::Ok;
  return check;
}

}  // namespace orvane
