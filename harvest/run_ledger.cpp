/*
 * Keeps a run's journal and its CSV file in step. Where there is a line, it goes to the file
 * first; then one journal transaction records it together with the requests and time spent since
 * the last commit. Open either begins a new run (setting aside an unreadable journal, recording
 * the run, creating the file with its header) or resumes one (checking the journal's identity and
 * the file against it, then reopening the file at the recorded mark). Left-out rows queue in
 * waiting_ and are recorded with the next transaction that commits. The first failure stays in
 * fault_ and cause_. After a simulated crash, dead_ stops every later transaction.
 */
#include "harvest/run_ledger.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "harvest/resume_check.h"
#include "web/byte_text.h"

namespace orvane {
namespace fs = std::filesystem;

namespace {

// A journal that cannot be read is kept aside, never deleted: it may be
// all that is left of a run someone wants to look into.
bool SetAside(const fs::path& journal, fs::path& aside) {
  std::error_code error;
  aside = journal.string() + ".damaged";
  // The first free name among .damaged, .damaged.2, .damaged.3 and so on is taken; symlink_status
  // makes a dangling link count as taken.
  for (int n = 2; fs::exists(fs::symlink_status(aside, error)); ++n) {
    aside = journal.string() + ".damaged." + std::to_string(n);
  }
  fs::rename(journal, aside, error);
  // When the rename fails, the journal stays where it was and false is returned.
  if (error) return false;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    fs::remove(fs::path(journal.string() + suffix), error);
  }
  return true;
}

std::string ResumeProblem(const ResumeCheck& check) {
  // JournalDamaged breaks out to the closing message, which also serves any state the switch does
  // not return for.
  switch (check.state) {
    case ResumeState::Ok:
      return {};
    case ResumeState::FileMissing:
      return "the file is gone";
    case ResumeState::FileShorter:
      return "the file is shorter than its journal says";
    case ResumeState::FileChanged:
      return "the file was changed since (" + check.why + ")";
    case ResumeState::FileUnreadable:
      return "the file cannot be read";
    case ResumeState::JournalDamaged:
      break;
  }
  return "the journal's records do not fit (" + check.why + ")";
}

}  // namespace

RunLedger::RunLedger(Setup setup, RunLog& log) : setup_(std::move(setup)), log_(log) {
  // A missing clock or request counter gets a default: time from the steady clock and zero
  // requests, so cost counting still works.
  if (!setup_.clock) setup_.clock = [] { return std::chrono::steady_clock::now(); };
  if (!setup_.requests) setup_.requests = [] { return 0LL; };
  csv_.SetFaults(setup_.faults);
}

RunLedger::~RunLedger() = default;

bool RunLedger::Failed(Fault fault, std::string cause) {
  // Only the first fault is kept, so later faults, often caused by it, do not overwrite its cause.
  // Always false, so callers can return it directly.
  if (fault_ == Fault::None) {
    fault_ = fault;
    cause_ = std::move(cause);
  }
  return false;
}

bool RunLedger::JournalFailed(const std::string& what) {
  const std::string where = journalFile_.empty() ? std::string("journal") : journalFile_.string();
  // The journal's message is the last one Exec or Fail left; without a journal it is empty.
  return Failed(Fault::JournalFailed,
                where + ": " + what + ": " + (journal_ ? journal_->Error() : std::string()));
}

bool RunLedger::Open() {
  // The cost baseline is taken here, so the first transaction counts from the run's opening.
  costCountedAt_ = setup_.clock();
  requestsCounted_ = setup_.requests();
  try {
    return setup_.resume ? Resume() : OpenAnew();
  } catch (const SimulatedCrash&) {
    // The ledger must be dead before the crash goes on to the caller, so nothing is written after
    // it.
    dead_ = true;
    throw;
  }
}

bool RunLedger::OpenJournal() {
  // Without a claim or a journal path, the journal lives in memory: the run is recorded the same
  // way but cannot be resumed.
  const bool persistent = setup_.claim && !setup_.claim->journalFile.empty();
  journalFile_ = persistent ? setup_.claim->journalFile : fs::path();
  std::error_code error;
  const bool existed = persistent && fs::exists(journalFile_, error);
  auto opening = RunJournal::Open(persistent ? journalFile_ : fs::path(":memory:"),
                                  RunJournal::Access::ReadWrite);
  if (opening.state == RunJournal::OpenState::Opened) {
    journal_ = std::move(opening.journal);
    return true;
  }
  // A journal made just now and refused (a full folder) is not left behind.
  if (persistent && !existed) RemoveJournal(journalFile_);
  return Failed(
      Fault::JournalFailed,
      (persistent ? journalFile_.string() : std::string("journal")) + ": " + opening.error);
}

bool RunLedger::OpenAnew() {
  // A journal the claim found unreadable is moved away before a new one is made at its path.
  if (setup_.claim && !setup_.claim->unreadableJournal.empty()) {
    fs::path aside;
    if (!SetAside(setup_.claim->journalFile, aside)) {
      return Failed(Fault::JournalFailed, setup_.claim->journalFile.string() +
                                              ": cannot be set aside: " + std::strerror(errno));
    }
    log_.WriteUtf8("a journal that could not be read (" + setup_.claim->unreadableJournal +
                   ") was set aside as " + aside.string());
  }
  if (!OpenJournal()) return false;
  // The run is in the journal before the file is emptied: a crash between
  // the two leaves a journal that goes on from the first row.
  if (!Transaction("the run begins", [&] { return journal_->Reset(setup_.identity); })) {
    return JournalFailed("the run could not be recorded");
  }
  return CreateFile();
}

// The order is: create the file, lock it, write the header, record the mark. A crash after the
// header and before the mark leaves length -1 in the journal, and Resume answers that by creating
// the file again.
bool RunLedger::CreateFile() {
  if (!csv_.Create(setup_.csvFile, setup_.encoding)) {
    return Failed(Fault::CsvNotCreated, setup_.csvFile.string() + ": " + csv_.Error());
  }
  if (!LockOpenedFile()) return false;
  if (!csv_.WriteLine(CsvHeaderLine(), "the header")) {
    return Failed(Fault::CsvWriteFailed, setup_.csvFile.string() + ": " + csv_.Error());
  }
  if (!Transaction("the header", [&] { return journal_->SetMark({csv_.Length(), csv_.Hash()}); })) {
    return JournalFailed("the header could not be recorded");
  }
  return true;
}

bool RunLedger::LockOpenedFile() {
  dev_t device = 0;
  ino_t inode = 0;
  // Only a claimed file that is not a stream and that can be identified is locked; in any other
  // case no lock is taken and the call succeeds.
  if (!setup_.claim || setup_.claim->target == FileClaim::Target::Stream ||
      !csv_.Identify(device, inode) || setup_.claim->LockFile(device, inode)) {
    return true;
  }
  return Failed(Fault::CsvNotCreated, setup_.claim->error);
}

bool RunLedger::Resume() {
  if (!OpenJournal()) return false;
  const auto identity = journal_->Identity();
  // A journal with no run, or with another selection, host, encoding or plan, is another run's;
  // the CSV path is not compared.
  if (!identity || !identity->SameRunAs(setup_.identity)) {
    return Failed(Fault::FileChanged, "the journal holds another run");
  }
  const ResumeCheck check = CheckResume(*journal_, setup_.csvFile);
  if (check.state != ResumeState::Ok) return Failed(Fault::FileChanged, ResumeProblem(check));
  const JournalTotals totals = journal_->Totals();
  // Counts continue from what the journal holds, so line and hit totals carry across the parts of
  // a run.
  lines_ = totals.lines;
  hits_ = totals.hits;
  if (check.mark.length < 0) {
    log_.Write("resumed before the header line");
    return CreateFile();
  }
  // Reopen gets the recorded length and hash; tailBytes are bytes past the mark, from a line
  // written but never recorded.
  if (!csv_.Reopen(setup_.csvFile, setup_.encoding, check.mark.length, check.mark.hash)) {
    return Failed(Fault::CsvNotCreated, setup_.csvFile.string() + ": " + csv_.Error());
  }
  if (!LockOpenedFile()) return false;
  log_.Write("resumed after " + IntToStr(lines_) + " lines at byte " + IntToStr(check.mark.length) +
             (check.tailBytes > 0 ? ", cutting off " + IntToStr(check.tailBytes) +
                                        " bytes of a line not recorded yet"
                                  : std::string()));
  return true;
}

// Body, cost and commit form one transaction. The baseline moves only after COMMIT succeeds, so a
// failed transaction's cost is counted again in the next one. Example: requests counted at 10 and
// now 14, so the run row gains 4 and the baseline becomes 14.
bool RunLedger::Transaction(std::string_view what, const std::function<bool()>& body) {
  if (dead_ || !journal_) return false;
  if (!journal_->BeginTransaction()) return false;
  const auto now = setup_.clock();
  const long long requests = setup_.requests();
  const long long millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - costCountedAt_).count();
  if (!body() || !journal_->AddCost(requests - requestsCounted_, millis)) {
    journal_->Rollback();
    return false;
  }
  if (setup_.faults) {
    // The hook runs after the body and before COMMIT: Fail rolls back as a failed commit would,
    // and Crash leaves the transaction uncommitted and the ledger dead.
    switch (setup_.faults->Before(DurableStep::Commit, what)) {
      case FaultAction::None:
        break;
      case FaultAction::Fail:
        journal_->Rollback();
        return false;
      case FaultAction::Crash:
        dead_ = true;
        throw SimulatedCrash();
    }
  }
  if (!journal_->Commit()) return false;
  requestsCounted_ = requests;
  costCountedAt_ = now;
  return true;
}

bool RunLedger::RecordWaiting() {
  // Waiting rows go into whichever transaction comes next. Callers clear waiting_ only after it
  // commits, so a rollback keeps them for the next try.
  for (const RowPlace& place : waiting_) {
    if (!journal_->PutRow(place, RowOutcome::LeftOut, -1)) return false;
  }
  return true;
}

// Without a journal, a fresh StepState comes back.
StepState RunLedger::Step(int step) { return journal_ ? journal_->Step(step) : StepState{}; }

std::vector<RowPlace> RunLedger::LeftOutRows() {
  return journal_ ? journal_->LeftOutRows() : std::vector<RowPlace>{};
}

bool RunLedger::StartSearch(int step, int hits, const std::vector<ListedRow>& firstPage) {
  const bool ok = Transaction("search " + std::to_string(step + 1) + " begins", [&] {
    // A search with no hits is ended in the same transaction that starts it, with no page stored;
    // otherwise its first page's rows go in with the start.
    return RecordWaiting() && journal_->StartStep(step, hits) &&
           (hits > 0 ? journal_->PutPageRows(step, 1, firstPage) : journal_->EndStep(step, ""));
  });
  if (!ok) return JournalFailed("a search could not be recorded");
  waiting_.clear();
  hits_ += hits;
  return true;
}

bool RunLedger::ReadPage(int step, int page, const std::vector<ListedRow>& rows) {
  if (Transaction("page " + std::to_string(page) + " of search " + std::to_string(step + 1),
                  [&] { return journal_->PutPageRows(step, page, rows); })) {
    return true;
  }
  return JournalFailed("a page could not be recorded");
}

bool RunLedger::WriteRow(const RowPlace& place, const CompanyRecord& record) {
  const std::string what = "row " + std::to_string(place.row + 1) + " of page " +
                           std::to_string(place.page) + " of search " +
                           std::to_string(place.step + 1) + " (" + place.licenceNo + ")";
  try {
    // The line goes to the file before the journal knows of it: a crash between the two leaves
    // bytes past the recorded mark, which a resume cuts off.
    if (!csv_.WriteLine(FormatCompanyLine(record), what)) {
      return Failed(Fault::CsvWriteFailed, setup_.csvFile.string() + ": " + csv_.Error());
    }
  } catch (const SimulatedCrash&) {
    dead_ = true;
    throw;
  }
  const bool ok = Transaction(what, [&] {
    // The row's csv_length and the new mark both take the file's length after this line.
    return RecordWaiting() && journal_->PutRow(place, RowOutcome::Written, csv_.Length()) &&
           journal_->SetMark({csv_.Length(), csv_.Hash()});
  });
  if (!ok) return JournalFailed("a line could not be recorded");
  waiting_.clear();
  ++lines_;
  return true;
}

bool RunLedger::SkipRow(const RowPlace& place) {
  const bool ok = Transaction("a row not for the file", [&] {
    return RecordWaiting() && journal_->PutRow(place, RowOutcome::Filtered, -1);
  });
  if (!ok) return JournalFailed("a row could not be recorded");
  waiting_.clear();
  return true;
}

// Nothing is written yet; the row is recorded with the next transaction.
void RunLedger::LeaveOut(const RowPlace& place) { waiting_.push_back(place); }

bool RunLedger::SettleLeftOut() {
  if (waiting_.empty()) return true;
  if (!Transaction("rows left out", [&] { return RecordWaiting(); })) {
    return JournalFailed("rows left out could not be recorded");
  }
  waiting_.clear();
  return true;
}

bool RunLedger::EndPage(int step, int page) {
  const bool ok = Transaction("the end of page " + std::to_string(page),
                              [&] { return RecordWaiting() && journal_->EndPage(step, page); });
  if (!ok) return JournalFailed("the end of a page could not be recorded");
  waiting_.clear();
  return true;
}

bool RunLedger::EndStep(int step, const std::string& note) {
  const bool ok = Transaction("the end of search " + std::to_string(step + 1),
                              [&] { return RecordWaiting() && journal_->EndStep(step, note); });
  if (!ok) return JournalFailed("the end of a search could not be recorded");
  waiting_.clear();
  return true;
}

std::optional<RunJournal::LearntDetail> RunLedger::Detail(const std::string& licenceNo) {
  return journal_ ? journal_->Detail(licenceNo) : std::nullopt;
}

bool RunLedger::PutDetail(const std::string& licenceNo, const RunJournal::LearntDetail& detail) {
  // This write runs outside Transaction, so it adds no cost. After a crash it fails as a journal
  // fault.
  return (!dead_ && journal_->PutDetail(licenceNo, detail)) ||
         JournalFailed("a company could not be recorded");
}

std::optional<CompanyRecord> RunLedger::Office(const std::string& licenceNo,
                                               const std::string& officeName) {
  return journal_ ? journal_->Office(licenceNo, officeName) : std::nullopt;
}

bool RunLedger::PutOffice(const std::string& licenceNo, const std::string& officeName,
                          const CompanyRecord& record) {
  return (!dead_ && journal_->PutOffice(licenceNo, officeName, record)) ||
         JournalFailed("an office could not be recorded");
}

void RunLedger::KeepListedFields(int lines) {
  if (setup_.listedFieldsFile.empty()) return;
  const std::vector<std::string> fields = journal_->ListedFieldsOfLines();
  // A line the journal cannot match with its row would shift every line
  // after it: then none is kept.
  if (static_cast<int>(fields.size()) != lines) return;
  // Any write or close failure removes the partial file and leaves listedFieldsKept_ false.
  std::FILE* file = std::fopen(setup_.listedFieldsFile.c_str(), "wb");
  if (file == nullptr) return;
  bool ok = true;
  for (const std::string& line : fields) {
    ok = ok && std::fwrite(line.data(), 1, line.size(), file) == line.size() &&
         std::fputc('\n', file) != EOF;
  }
  // fclose runs even after a failed write, so the file is always closed.
  ok = std::fclose(file) == 0 && ok;
  listedFieldsKept_ = ok;
  if (!ok) std::filesystem::remove(setup_.listedFieldsFile);
}

bool RunLedger::Finish(bool complete, JournalTotals& totals) {
  if (dead_) return false;
  bool ok = true;
  if (journal_) {
    // Rows still waiting are not recorded: a later run reads them again.
    waiting_.clear();
    // An unfinished run saves its cost in an empty transaction, so the next part's totals include
    // it.
    if (!complete && !Transaction("the cost of this part", [] { return true; })) {
      ok = JournalFailed("the run's cost could not be saved");
    }
    totals = journal_->Totals();
    if (complete) KeepListedFields(totals.lines);
    if (complete) {
      // The last stretch of a complete run is not saved: the journal goes.
      totals.requests += setup_.requests() - requestsCounted_;
      totals.millis +=
          std::chrono::duration_cast<std::chrono::milliseconds>(setup_.clock() - costCountedAt_)
              .count();
    }
    // The connection closes before the files are removed, so no handle stays open on the journal
    // or its side files.
    journal_.reset();
    if (complete && !journalFile_.empty()) {
      std::string error;
      const FaultAction action =
          setup_.faults ? setup_.faults->Before(DurableStep::Remove, "the finished journal")
                        : FaultAction::None;
      if (action == FaultAction::Crash) {
        dead_ = true;
        throw SimulatedCrash();
      }
      // An injected Fail counts as a removal that failed; without a system message, EIO's text is
      // used.
      if (action == FaultAction::Fail || !RemoveJournal(journalFile_, &error)) {
        ok = Failed(Fault::JournalFailed,
                    "the finished run's journal could not be removed: " +
                        (error.empty() ? std::string(std::strerror(EIO)) : error));
      }
    }
  }
  // A close failure counts as a fault only when lines were written.
  if (!csv_.Close() && lines_ > 0) {
    ok = Failed(Fault::CsvWriteFailed, setup_.csvFile.string() + ": " + csv_.Error());
  }
  return ok;
}

}  // namespace orvane
