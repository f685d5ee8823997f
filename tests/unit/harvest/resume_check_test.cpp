// What a run that goes on with an unfinished one checks first: the file is
// the file the run left, the bytes after its last recorded line are that
// run's next line at most, and the journal's records fit together.
#include "harvest/resume_check.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "harvest/company_record.h"
#include "harvest_fakes.h"
#include "web/cp932.h"

namespace orvane {
namespace {

// Builds a CSV line ending in CRLF, with only fields 0, 1 and 9 set and the rest left as the
// record defaults.
std::string Line(const std::string& licence, const std::string& office) {
  CompanyRecord record;
  record[0] = licence;
  record[1] = Cp932Literal("（一般）建築工事業");
  record[9] = office;
  return FormatCompanyLine(record) + "\r\n";
}

// The fixture holds the header and three company lines. Its constructor writes a journal saying
// that the file ends after the header and the first line.
class ResumeCheckTest : public testing::Test {
 protected:
  ResumeCheckTest() {
    header_ = CsvHeaderLine() + "\r\n";
    first_ = Line("13000001", kMain);
    next_ = Line("13000002", kMain);
    after_ = Line("13000003", Cp932Literal("大阪支店"));
    MakeJournal();
  }

  // The journal of a run that wrote the first of three rows of its one
  // search.
  void MakeJournal() const {
    const std::string main = kMain;
    // The old journal is removed first, so that each call starts from a fresh journal, including
    // the calls made between the tampering cases.
    RemoveJournal(journalFile_);
    auto journal = std::move(RunJournal::Open(journalFile_, RunJournal::Access::ReadWrite).journal);
    RunIdentity identity;
    identity.csvFile = csvFile_.string();
    identity.plan = "search &a\n";
    // This length is the byte count of the header plus the first line; the CSV must reach at least
    // this far, and anything beyond it is the tail.
    const long long length = static_cast<long long>(header_.size() + first_.size());
    std::vector<ListedRow> page(3);
    page[0] = {"13000001", main};
    page[1] = {"13000002", main};
    page[2] = {"13000003", Cp932Literal("大阪支店")};
    RowPlace first;
    first.licenceNo = "13000001";
    first.officeName = main;
    // The calls are chained with &&, so the first one that fails skips the rest and fails the
    // expectation. The journal records step 0 with three rows, page 1 listing the three rows, and
    // the first row written at that length.
    EXPECT_TRUE(journal->Reset(identity) && journal->SetMark({length, Hash(header_ + first_)}) &&
                journal->StartStep(0, 3) && journal->PutPageRows(0, 1, page) &&
                journal->PutRow(first, RowOutcome::Written, length));
  }

  // Hashes start from kEmptyHash, so the value matches the journal's mark for the same bytes.
  static unsigned long long Hash(const std::string& bytes) { return HashBytes(kEmptyHash, bytes); }

  void WriteCsv(const std::string& bytes) const {
    // The file is written in binary and truncated, so the CRLF endings and the exact length
    // survive.
    std::ofstream(csvFile_, std::ios::binary | std::ios::trunc) << bytes;
  }

  // Runs raw SQL on the journal file directly, bypassing RunJournal, so the test can build records
  // that do not fit together. A failed ASSERT here returns only from this helper.
  void Tamper(const char* sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(journalFile_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }

  ResumeCheck Check() const {
    auto journal = std::move(RunJournal::Open(journalFile_, RunJournal::Access::ReadOnly).journal);
    // If the journal cannot be opened read-only, the check returns a default ResumeCheck.
    return journal ? CheckResume(*journal, csvFile_) : ResumeCheck{};
  }

  const std::string kMain = Cp932Literal("主たる営業所");
  test::Sandbox sandbox_;
  // These paths are initialised from sandbox_, so sandbox_ must stay declared above them.
  const std::filesystem::path csvFile_ = sandbox_.Dir() / "out.csv";
  const std::filesystem::path journalFile_ = sandbox_.Dir() / "journal.sqlite";
  std::string header_, first_, next_, after_;
};

TEST_F(ResumeCheckTest, OnlyTheFileTheRunLeftIsGoneOnWith) {
  struct Row {
    const char* name;
    std::string content;
    ResumeState state;
    std::size_t tail = 0;
  };
  const std::string kept = header_ + first_;
  std::string changed = kept;
  // This flips one bit of a byte inside the first line; the length stays the same but the hash no
  // longer matches.
  changed[header_.size() + 2] ^= 1;
  // Only one kind of tail is accepted: all or part of the next listed row's line, or the line of
  // the row after it. A single extra byte, a bare line break, another licence, the right licence
  // with another office, or two whole lines all count as a changed file.
  const Row rows[] = {
      {"as it was", kept, ResumeState::Ok},
      {"the next row's line, not recorded yet", kept + next_, ResumeState::Ok, next_.size()},
      {"the line of the row after it (the next was left out)", kept + after_, ResumeState::Ok,
       after_.size()},
      {"the next row's line cut short", kept + next_.substr(0, 30), ResumeState::Ok, 30},
      {"one byte appended", kept + "x", ResumeState::FileChanged},
      {"a line break appended", kept + "\r\n", ResumeState::FileChanged},
      {"a line of another company", kept + Line("13000009", "x"), ResumeState::FileChanged},
      {"the next row's licence with another office", kept + Line("13000002", "x"),
       ResumeState::FileChanged},
      {"two lines", kept + next_ + after_, ResumeState::FileChanged},
      {"a byte changed within the recorded lines", changed, ResumeState::FileChanged},
      {"shorter", header_ + first_.substr(0, 10), ResumeState::FileShorter},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteCsv(row.content);
    const ResumeCheck check = Check();
    EXPECT_EQ(check.state, row.state) << check.why;
    if (row.state == ResumeState::Ok) {
      EXPECT_EQ(check.tailBytes, static_cast<long long>(row.tail));
    }
  }
  std::filesystem::remove(csvFile_);
  // When the journal has recorded lines, a missing file is reported as FileMissing.
  EXPECT_EQ(Check().state, ResumeState::FileMissing);
}

TEST_F(ResumeCheckTest, AJournalWhoseRecordsDoNotFitIsDamaged) {
  WriteCsv(header_ + first_);
  ASSERT_EQ(Check().state, ResumeState::Ok);
  const char* const tampered[] = {
      "UPDATE steps SET next_row = -5",
      "UPDATE steps SET next_page = 9",
      "UPDATE steps SET step = 4",
      "UPDATE rows SET csv_length = csv_length - 1",
      "INSERT INTO rows VALUES (0, 1, 1, '13000002', 'x', '', 1, 99999)",
      "UPDATE rows SET outcome = 7",
      "UPDATE run SET plan = ''",
      "UPDATE run SET csv_length = -1",
  };
  // MakeJournal rebuilds a sound journal before each statement, so each case damages exactly one
  // thing.
  for (const char* sql : tampered) {
    SCOPED_TRACE(sql);
    MakeJournal();
    Tamper(sql);
    EXPECT_EQ(Check().state, ResumeState::JournalDamaged);
  }
}

TEST_F(ResumeCheckTest, ARunCutOffBeforeItsHeaderGoesOnFromTheStart) {
  // With no rows, steps or page rows, and a csv_length of -1, the journal describes a run cut off
  // before its header was written.
  Tamper("DELETE FROM rows; DELETE FROM steps; DELETE FROM page_rows;");
  Tamper("UPDATE run SET csv_length = -1");
  // An empty file, the first 20 bytes of the header, and the full header are all accepted as that
  // run's file.
  for (const std::string& content : {std::string(), header_.substr(0, 20), header_}) {
    WriteCsv(content);
    EXPECT_EQ(Check().state, ResumeState::Ok) << content.size();
  }
  WriteCsv("\"someone else's file\"\r\n");
  EXPECT_EQ(Check().state, ResumeState::FileChanged);
  std::filesystem::remove(csvFile_);
  // Unlike the case above, a missing file is fine here, because the run goes on from the start.
  EXPECT_EQ(Check().state, ResumeState::Ok);
}

}  // namespace
}  // namespace orvane
