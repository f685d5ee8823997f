// The run journal and its lock.
#include "harvest/run_journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "harvest/company_record.h"
#include "harvest/journal_lock.h"
#include "harvest/selection_text.h"
#include "harvest_fakes.h"
#include "web/text_file.h"

namespace orvane {
namespace {

// Builds the same RunIdentity on every call, so an identity stored by one opening of the journal
// compares as the same run when a later opening reads it back.
RunIdentity Identity() {
  RunIdentity identity;
  identity.csvFile = "/home/u/list.csv";
  identity.selection = "mode 0\n";
  identity.host = "https://example.invalid";
  identity.plan = "search &a\n";
  return identity;
}

// Keeps only the journal pointer from the Open result and drops its state. A journal that failed
// to open comes back null, which is what the ASSERT_TRUE checks on the result catch.
std::unique_ptr<RunJournal> OpenJournal(const std::filesystem::path& file,
                                        RunJournal::Access access = RunJournal::Access::ReadWrite) {
  auto opening = RunJournal::Open(file, access);
  return std::move(opening.journal);
}

// One run writes through a read-write connection, and a second, read-only connection reads the
// result. EndPage(0, 1) moves search 0 on to page 2, row 0. Its four rows of page 1 count as done
// whatever their outcome: two Written, one LeftOut and one Filtered.
TEST(RunJournal, KeepsWhereEachSearchStandsAcrossRuns) {
  test::Sandbox sandbox;
  const auto file = sandbox.Dir() / "j.sqlite";
  {
    auto journal = OpenJournal(file);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->Reset(Identity()));
    ASSERT_TRUE(journal->SetMark({100, 7}));
    ASSERT_TRUE(journal->StartStep(0, 120));
    ASSERT_TRUE(journal->AddCost(5, 2500));
    ASSERT_TRUE(journal->BeginTransaction());
    ASSERT_TRUE(journal->PutRow({0, 1, 0, "L1", "主たる営業所", "A"}, RowOutcome::Written, 150));
    ASSERT_TRUE(journal->PutRow({0, 1, 1, "L2", "Branch", "A"}, RowOutcome::LeftOut, -1));
    ASSERT_TRUE(journal->PutRow({0, 1, 2, "L1", "Branch", "A"}, RowOutcome::Written, 210));
    ASSERT_TRUE(journal->PutRow({0, 1, 3, "L3", "主たる営業所", "A"}, RowOutcome::Filtered, -1));
    // This mark is set inside the transaction, and it is the one read back later as 210 and 9, in
    // place of the {100, 7} set before.
    ASSERT_TRUE(journal->SetMark({210, 9}));
    ASSERT_TRUE(journal->Commit());
    ASSERT_TRUE(journal->EndPage(0, 1));
    // A row tried again later does not move the search back.
    ASSERT_TRUE(journal->PutRow({0, 1, 1, "L2", "Branch", "A"}, RowOutcome::LeftOut, -1));
  }
  // Read only, from another connection, as the question before a run does.
  auto journal = OpenJournal(file, RunJournal::Access::ReadOnly);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(journal->Identity()->SameRunAs(Identity()));
  EXPECT_EQ(journal->Mark().length, 210);
  EXPECT_EQ(journal->Mark().hash, 9u);
  const StepState step = journal->Step(0);
  EXPECT_TRUE(step.started);
  EXPECT_FALSE(step.done);
  EXPECT_EQ(step.hits, 120);
  EXPECT_EQ(step.nextPage, 2);
  EXPECT_EQ(step.nextRow, 0);
  // There are four and not five, because row 1 put again after EndPage has the same search, page
  // and row as before.
  EXPECT_EQ(step.rowsDone, 4);
  EXPECT_FALSE(journal->Step(1).started);
  // There is one entry even though row 1 was put as LeftOut twice.
  const auto leftOut = journal->LeftOutRows();
  ASSERT_EQ(leftOut.size(), 1u);
  EXPECT_EQ(leftOut[0].licenceNo, "L2");
  EXPECT_EQ(leftOut[0].officeName, "Branch");
  const JournalTotals totals = journal->Totals();
  // Only the Written rows count as lines. Both carry licence L1, which makes one company. The hits
  // come from StartStep, and the requests and milliseconds come from AddCost.
  EXPECT_EQ(totals.lines, 2);
  EXPECT_EQ(totals.companies, 1);  // Two lines of one company.
  EXPECT_EQ(totals.hits, 120);
  EXPECT_EQ(totals.requests, 5);
  EXPECT_EQ(totals.millis, 2500);

  // A new run forgets everything the last one knew.
  journal = OpenJournal(file);
  // Reset with the same identity still empties the journal. A mark length of -1 is what an empty
  // journal reports.
  ASSERT_TRUE(journal->Reset(Identity()));
  EXPECT_FALSE(journal->Step(0).started);
  EXPECT_EQ(journal->Totals().lines, 0);
  EXPECT_EQ(journal->Mark().length, -1);
}

// Each kind of file is opened both read-only and read-write. A missing or empty file is Missing to
// a reader, but read-write access reports Opened for it.
TEST(RunJournal, WhatIsNoJournalOfThisVersionIsToldAndLeftAsItIs) {
  test::Sandbox sandbox;
  const auto older = sandbox.Dir() / "older.sqlite";
  {
    // A journal an earlier version wrote: its tables and its own layout.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(older.c_str(), &db), SQLITE_OK);
    // These are tables of another layout, with user_version set to 1. The journal reports them as
    // OtherLayout and not as Damaged.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE run(id INTEGER); PRAGMA user_version = 1;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // The bytes are taken before any open so that the last check can prove neither open rewrote the
  // file.
  const std::string olderBytes = ReadWholeFile(older);
  // The header text stands after 100 other bytes instead of at the start of the file.
  std::ofstream(sandbox.Dir() / "garbage.sqlite", std::ios::binary)
      << std::string(100, '\x01') << "SQLite format 3";
  std::ofstream(sandbox.Dir() / "text.sqlite") << "a text file, not a database\n";
  std::filesystem::create_directory(sandbox.Dir() / "folder.sqlite");
  ASSERT_EQ(::mkfifo((sandbox.Dir() / "fifo.sqlite").c_str(), 0600), 0);
  std::ofstream(sandbox.Dir() / "empty.sqlite");

  struct Row {
    const char* name;
    RunJournal::OpenState readOnly;
    RunJournal::OpenState readWrite;
  };
  using State = RunJournal::OpenState;
  const Row rows[] = {
      {"older.sqlite", State::OtherLayout, State::OtherLayout},
      {"garbage.sqlite", State::Damaged, State::Damaged},
      {"text.sqlite", State::Damaged, State::Damaged},
      {"folder.sqlite", State::Damaged, State::Damaged},
      {"fifo.sqlite", State::Damaged, State::Damaged},
      {"missing.sqlite", State::Missing, State::Opened},
      {"empty.sqlite", State::Missing, State::Opened},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto file = sandbox.Dir() / row.name;
    EXPECT_EQ(RunJournal::Open(file, RunJournal::Access::ReadOnly).state, row.readOnly);
    EXPECT_EQ(RunJournal::Open(file, RunJournal::Access::ReadWrite).state, row.readWrite);
  }
  // Neither way of opening drops the tables of another version.
  EXPECT_EQ(ReadWholeFile(older), olderBytes);
}

TEST(RunJournal, KeepsWhatItLearntOfACompanyByteForByte) {
  auto journal = OpenJournal(":memory:");
  ASSERT_TRUE(journal && journal->Reset(Identity()));
  CompanyRecord record;
  // The length argument keeps the zero byte, which a plain C string would cut short. The check
  // below proves the journal returns all seven bytes.
  record[3] = std::string("a\0b\r\n\x81\x40", 7);  // Zero bytes and code page 932 alike.
  record[46] = "last";
  ASSERT_TRUE(journal->PutDetail("00001234", {record, "a=1&CMD=init"}));
  const auto detail = journal->Detail("00001234");
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->record, record);
  EXPECT_EQ(detail->officeForm, "a=1&CMD=init");
  // An unknown licence gives an empty result and not an error.
  EXPECT_FALSE(journal->Detail("00009999"));

  // Offices are looked up by licence and office name together, so the same licence with another
  // name finds nothing.
  record[11] = "branch address";
  ASSERT_TRUE(journal->PutOffice("00001234", "Branch", record));
  EXPECT_EQ(journal->Office("00001234", "Branch"), record);
  EXPECT_FALSE(journal->Office("00001234", "Other"));
}

// A ".." in the path and a symlinked folder both lead to the same journal file as the plain path.
// A different CSV name leads to a different journal, and every journal file lies directly in the
// given folder.
TEST(RunJournal, OneJournalPerFileWhateverItsPathIsWrittenAs) {
  const std::filesystem::path folder = "/state";
  EXPECT_EQ(JournalPathFor(folder, "/data/a/../list.csv"),
            JournalPathFor(folder, "/data/list.csv"));
  EXPECT_NE(JournalPathFor(folder, "/data/list.csv"), JournalPathFor(folder, "/data/list2.csv"));
  EXPECT_EQ(JournalPathFor(folder, "/data/list.csv").parent_path(), folder);

  test::Sandbox sandbox;
  // The link sits beside the sandbox folder, not inside it, so the test removes it itself.
  std::filesystem::create_directory_symlink(sandbox.Dir(), sandbox.Dir().string() + "-link");
  EXPECT_EQ(JournalPathFor(folder, sandbox.Dir().string() + "-link/list.csv"),
            JournalPathFor(folder, sandbox.Dir() / "list.csv"));
  std::filesystem::remove(sandbox.Dir().string() + "-link");
}

// A second lock on the same journal in the same process is Busy. It still names the holder, by pid
// and in HolderText.
TEST(JournalLock, OneHolderAtATimeAndTheOthersKnowWho) {
  test::Sandbox sandbox;
  const auto journal = sandbox.Dir() / "j.sqlite";
  JournalLock first(journal);
  ASSERT_TRUE(first.Held());
  JournalLock second(journal);
  EXPECT_EQ(second.Result(), JournalLock::State::Busy);
  EXPECT_EQ(second.Holder(), ::getpid());
  EXPECT_NE(second.HolderText().find("(pid " + std::to_string(::getpid()) + ")"),
            std::string::npos);

  // After Release(true) the "<journal>.lock" file is gone, and a new lock is then held.
  first.Release(true);
  EXPECT_FALSE(std::filesystem::exists(journal.string() + ".lock"));
  JournalLock third(journal);
  EXPECT_TRUE(third.Held());

  // A lock in a folder that does not exist is Failed and carries an error text.
  JournalLock nowhere(sandbox.Dir() / "missing" / "j.sqlite");
  EXPECT_EQ(nowhere.Result(), JournalLock::State::Failed);
  EXPECT_FALSE(nowhere.Error().empty());
}

// The check compares the texts written from the original and from the copy read back, so every
// field that SelectionToText writes must survive the round trip.
TEST(SelectionText, ReadsBackWhatItWrote) {
  SelectionSnapshot selection;
  selection.areaMode = 13;
  selection.areaModeText = "\x93\x8c\x8b\x9e\x93\x73";
  selection.areas = {{"A 1", true}, {"B", false}};
  selection.categories = {{"C", false}, {"D d", true}};
  selection.selectAllAreas = true;
  const auto back = SelectionFromText(SelectionToText(selection));
  ASSERT_TRUE(back);
  EXPECT_EQ(SelectionToText(*back), SelectionToText(selection));
  EXPECT_EQ(back->areas[0].text, "A 1");
  EXPECT_TRUE(back->selectAllAreas);

  // Each of these is rejected: an empty text, a mode that is not a number, unknown or malformed
  // lines, and a mode line without its final newline.
  for (const char* broken : {"", "mode x\n", "mode 1\narea 2 A\n", "mode 1\nwhat 1\n", "mode 1"}) {
    EXPECT_FALSE(SelectionFromText(broken)) << broken;
  }
}

}  // namespace
}  // namespace orvane
