// The run journal, its lock, and the checks a resumed run makes of its
// file.
#include "harvest/run_journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "harvest/company_record.h"
#include "harvest/journal_lock.h"
#include "harvest/selection_text.h"
#include "harvest_fakes.h"
#include "web/text_file.h"

namespace orvane {
namespace {

RunIdentity Identity() {
  RunIdentity identity;
  identity.csvFile = "/home/u/list.csv";
  identity.selection = "mode 0\n";
  identity.host = "https://example.invalid";
  identity.plan = "search &a\n";
  return identity;
}

TEST(RunJournal, KeepsWhereEachSearchStandsAcrossRuns) {
  test::Sandbox sandbox;
  const auto file = sandbox.Dir() / "j.sqlite";
  {
    auto journal = RunJournal::Open(file, nullptr);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->Begin(Identity()));
    // No header line yet: nothing a later run could go on with.
    EXPECT_FALSE(ReadUnfinishedRun(file));
    ASSERT_TRUE(journal->SetMark({100, 7}));
    ASSERT_TRUE(journal->StartStep(0, 120));
    // What the rows cost is kept with them, so that a run killed later
    // still counts it.
    journal->AddCost(5, std::chrono::milliseconds(2500));
    ASSERT_TRUE(
        journal->RecordRow({0, 1, 0, "L1", "主たる営業所", "A"}, RowOutcome::Written, {150, 8}));
    ASSERT_TRUE(journal->RecordRow({0, 1, 1, "L2", "Branch", "A"}, RowOutcome::LeftOut, {150, 8}));
    ASSERT_TRUE(journal->RecordRow({0, 1, 2, "L1", "Branch", "A"}, RowOutcome::Written, {210, 9}));
    ASSERT_TRUE(
        journal->RecordRow({0, 1, 3, "L3", "主たる営業所", "A"}, RowOutcome::Filtered, {210, 9}));
    ASSERT_TRUE(journal->EndPage(0, 1));
    // A row tried again later does not move the search back.
    ASSERT_TRUE(journal->RecordRow({0, 1, 1, "L2", "Branch", "A"}, RowOutcome::LeftOut, {210, 9}));
  }
  const auto unfinished = ReadUnfinishedRun(file);
  ASSERT_TRUE(unfinished);
  EXPECT_TRUE(unfinished->identity.SameRunAs(Identity()));
  EXPECT_EQ(unfinished->mark.length, 210);
  EXPECT_EQ(unfinished->mark.hash, 9u);
  EXPECT_EQ(unfinished->lines, 2);

  auto journal = RunJournal::Open(file, nullptr);
  const StepState step = journal->Step(0);
  EXPECT_TRUE(step.started);
  EXPECT_FALSE(step.done);
  EXPECT_EQ(step.hits, 120);
  EXPECT_EQ(step.nextPage, 2);
  EXPECT_EQ(step.nextRow, 0);
  EXPECT_EQ(step.rowsDone, 4);
  EXPECT_FALSE(journal->Step(1).started);
  const auto leftOut = journal->LeftOutRows();
  ASSERT_EQ(leftOut.size(), 1u);
  EXPECT_EQ(leftOut[0].licenceNo, "L2");
  EXPECT_EQ(leftOut[0].officeName, "Branch");
  const JournalTotals totals = journal->Totals();
  EXPECT_EQ(totals.lines, 2);
  EXPECT_EQ(totals.companies, 1);  // Two lines of one company.
  EXPECT_EQ(totals.hits, 120);
  EXPECT_EQ(totals.requests, 5);
  EXPECT_EQ(totals.seconds, 2);

  // A new run forgets everything the last one knew.
  ASSERT_TRUE(journal->Begin(Identity()));
  EXPECT_FALSE(journal->Step(0).started);
  EXPECT_EQ(journal->Totals().lines, 0);
}

TEST(RunJournal, KeepsWhatItLearntOfACompanyByteForByte) {
  auto journal = RunJournal::Open(":memory:", nullptr);
  ASSERT_TRUE(journal && journal->Begin(Identity()));
  CompanyRecord record;
  record[3] = std::string("a\0b\r\n\x81\x40", 7);  // Zero bytes and code page 932 alike.
  record[46] = "last";
  ASSERT_TRUE(journal->PutDetail("00001234", {record, "a=1&CMD=init"}));
  const auto detail = journal->Detail("00001234");
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->record, record);
  EXPECT_EQ(detail->officeForm, "a=1&CMD=init");
  EXPECT_FALSE(journal->Detail("00009999"));

  record[11] = "branch address";
  ASSERT_TRUE(journal->PutOffice("00001234", "Branch", record));
  EXPECT_EQ(journal->Office("00001234", "Branch"), record);
  EXPECT_FALSE(journal->Office("00001234", "Other"));
}

TEST(RunJournal, OneJournalPerFileWhateverItsPathIsWrittenAs) {
  const std::filesystem::path folder = "/state";
  EXPECT_EQ(JournalPathFor(folder, "/data/a/../list.csv"),
            JournalPathFor(folder, "/data/list.csv"));
  EXPECT_NE(JournalPathFor(folder, "/data/list.csv"), JournalPathFor(folder, "/data/list2.csv"));
  EXPECT_EQ(JournalPathFor(folder, "/data/list.csv").parent_path(), folder);

  test::Sandbox sandbox;
  std::filesystem::create_directory_symlink(sandbox.Dir(), sandbox.Dir().string() + "-link");
  EXPECT_EQ(JournalPathFor(folder, sandbox.Dir().string() + "-link/list.csv"),
            JournalPathFor(folder, sandbox.Dir() / "list.csv"));
  std::filesystem::remove(sandbox.Dir().string() + "-link");
}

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

  first.Release(true);
  EXPECT_FALSE(std::filesystem::exists(journal.string() + ".lock"));
  JournalLock third(journal);
  EXPECT_TRUE(third.Held());

  JournalLock nowhere(sandbox.Dir() / "missing" / "j.sqlite");
  EXPECT_EQ(nowhere.Result(), JournalLock::State::Failed);
  EXPECT_FALSE(nowhere.Error().empty());
}

TEST(CsvResume, OnlyTheFileTheJournalDescribesIsGoneOnWith) {
  test::Sandbox sandbox;
  const auto path = sandbox.Dir() / "out.csv";
  const std::string head = "\"h\"\r\n\"a\"\r\n";
  const unsigned long long hash = HashBytes(kEmptyHash, head);
  struct Row {
    const char* name;
    std::string content;  // Empty: no file.
    CsvResume expected;
  };
  const Row rows[] = {
      {"as it was", head, CsvResume::Ok},
      {"a line more than the journal knows", head + "\"b\"\r\n", CsvResume::Ok},
      {"a line cut short", head + "\"b", CsvResume::Ok},
      {"lines added since", head + "\"b\"\r\n\"c\"\r\n", CsvResume::Changed},
      {"shorter", head.substr(0, 5), CsvResume::Shorter},
      {"changed", "\"H\"\r\n\"a\"\r\n", CsvResume::Changed},
      {"gone", "", CsvResume::Missing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(path);
    if (!row.content.empty()) std::ofstream(path, std::ios::binary) << row.content;
    EXPECT_EQ(CheckCsvForResume(path, static_cast<long long>(head.size()), hash), row.expected);
  }

  // Going on cuts the line the journal did not know and appends after it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << head << "\"half";
  CsvFile csv;
  ASSERT_TRUE(csv.Reopen(path, CsvEncoding::Cp932, static_cast<long long>(head.size()), hash));
  ASSERT_TRUE(csv.WriteLine("\"b\""));
  EXPECT_EQ(csv.Length(), static_cast<long long>(head.size() + 5));
  EXPECT_EQ(csv.Hash(), HashBytes(hash, "\"b\"\r\n"));
  ASSERT_TRUE(csv.Close());
  EXPECT_EQ(ReadWholeFile(path), head + "\"b\"\r\n");
  EXPECT_FALSE(csv.Reopen(path, CsvEncoding::Cp932, 3, hash));
}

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

  for (const char* broken : {"", "mode x\n", "mode 1\narea 2 A\n", "mode 1\nwhat 1\n", "mode 1"}) {
    EXPECT_FALSE(SelectionFromText(broken)) << broken;
  }
}

}  // namespace
}  // namespace orvane
