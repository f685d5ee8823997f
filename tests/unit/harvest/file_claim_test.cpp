// Claiming a CSV file for a run: what the path is, one run per file
// whatever path names it, a journal that cannot be read, and the journals
// and locks that outlived their files.
#include "harvest/file_claim.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "harvest_fakes.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class FileClaimTest : public testing::Test {
 protected:
  FileClaim Claim(const fs::path& csv) { return FileClaim::Take(csv, journals_); }

  // A journal of a run into `csv`, as an earlier run left it.
  fs::path LeaveJournal(const fs::path& csv) {
    fs::create_directories(journals_);
    const fs::path file = JournalPathFor(journals_, csv);
    auto journal = std::move(RunJournal::Open(file, RunJournal::Access::ReadWrite).journal);
    RunIdentity identity;
    identity.csvFile = fs::absolute(csv).string();
    identity.plan = "search &a\n";
    EXPECT_TRUE(journal && journal->Reset(identity));
    return file;
  }

  static void Age(const fs::path& file, std::chrono::hours age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
  }

  test::Sandbox sandbox_;
  const fs::path journals_ = sandbox_.Dir() / "journals";
  const fs::path csv_ = sandbox_.Dir() / "list.csv";
};

TEST_F(FileClaimTest, WhatThePathIsDecidesWhetherARunKeepsAJournal) {
  fs::create_directory(sandbox_.Dir() / "folder");
  ASSERT_EQ(::mkfifo((sandbox_.Dir() / "fifo").c_str(), 0600), 0);
  std::ofstream(sandbox_.Dir() / "old.csv") << "old\r\n";
  struct Row {
    fs::path path;
    FileClaim::State state;
    FileClaim::Target target;
    bool journal;
  };
  const Row rows[] = {
      {csv_, FileClaim::State::Claimed, FileClaim::Target::NewFile, true},
      {sandbox_.Dir() / "old.csv", FileClaim::State::Claimed, FileClaim::Target::ExistingFile,
       true},
      {"/dev/null", FileClaim::State::Claimed, FileClaim::Target::Stream, false},
      {sandbox_.Dir() / "folder", FileClaim::State::Refused, FileClaim::Target::NewFile, false},
      {sandbox_.Dir() / "fifo", FileClaim::State::Refused, FileClaim::Target::NewFile, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const FileClaim claim = Claim(row.path);
    EXPECT_EQ(claim.state, row.state);
    if (row.state != FileClaim::State::Claimed) continue;
    EXPECT_EQ(claim.target, row.target);
    EXPECT_EQ(!claim.journalFile.empty(), row.journal);
    EXPECT_FALSE(claim.HoldsUnfinishedWork());
  }
  // A claim that leaves no journal leaves no lock file either.
  EXPECT_TRUE(fs::is_empty(journals_));
}

TEST_F(FileClaimTest, OneRunPerFileWhateverPathNamesIt) {
  std::ofstream(csv_) << "lines\r\n";
  const fs::path hardLink = sandbox_.Dir() / "hard.csv";
  const fs::path softLink = sandbox_.Dir() / "soft.csv";
  fs::create_hard_link(csv_, hardLink);
  fs::create_symlink(csv_, softLink);

  FileClaim first = Claim(csv_);
  ASSERT_TRUE(first.Claimed()) << first.error;
  for (const fs::path& path : {csv_, hardLink, softLink}) {
    SCOPED_TRACE(path);
    // Every path naming the same file is expected to be Busy while the first claim is held. The
    // holder text must carry this process's pid in the form "(pid N)".
    const FileClaim second = Claim(path);
    EXPECT_EQ(second.state, FileClaim::State::Busy);
    EXPECT_NE(second.holder.find("(pid " + std::to_string(::getpid()) + ")"), std::string::npos)
        << second.holder;
  }
  first.Release();
  // The claim through the hard link is a temporary dropped at the end of the statement. The
  // following check expects that neither it nor the released first claim leaves anything in the
  // journal folder.
  EXPECT_TRUE(Claim(hardLink).Claimed());
  EXPECT_TRUE(fs::is_empty(journals_));
}

TEST_F(FileClaimTest, AJournalThatCannotBeReadIsToldAndLeftAsItIs) {
  const fs::path journal = JournalPathFor(journals_, csv_);
  fs::create_directories(journals_);
  for (const std::string& content :
       {std::string("not a database at all\n"), std::string(600, 'x')}) {
    // The journal is truncated before each write, so the second content fully replaces the first
    // rather than being appended to it.
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << content;
    const FileClaim claim = Claim(csv_);
    ASSERT_TRUE(claim.Claimed());
    // A journal that cannot be read counts as unfinished work through unreadableJournal, not
    // through the unfinished flag.
    EXPECT_FALSE(claim.unfinished);
    EXPECT_FALSE(claim.unreadableJournal.empty());
    EXPECT_TRUE(claim.HoldsUnfinishedWork());
  }
  // Reading the journal back after the loop shows the claims left the last unreadable content byte
  // for byte as written.
  std::ifstream in(journal, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(600, 'x'));
}

// Cleanup is expected to act on three cases. The old journal whose file does not exist is removed.
// The recent journal whose file is also gone is kept. The old journal whose file exists is kept.
// Both stray lock files are removed, and exactly one note names the removed journal's file.
TEST_F(FileClaimTest, JournalsOfFilesLongGoneAndLocksNoOneHoldsAreRemoved) {
  const fs::path goneLong = LeaveJournal(sandbox_.Dir() / "gone-long.csv");
  const fs::path goneLately = LeaveJournal(sandbox_.Dir() / "gone-lately.csv");
  const fs::path kept = LeaveJournal(sandbox_.Dir() / "kept.csv");
  // Creating kept.csv after its journal is written is what separates "kept" from "gone-long",
  // which is aged just as much.
  std::ofstream(sandbox_.Dir() / "kept.csv") << "lines\r\n";
  // Thirty-one days back: old enough that a journal whose file is gone is removed.
  Age(goneLong, std::chrono::hours(24 * 31));
  Age(kept, std::chrono::hours(24 * 31));
  std::ofstream(journals_ / "journal-0000000000000000.sqlite.lock") << "1\n";
  std::ofstream(journals_ / "file-1-2.lock") << "1\n";

  const FileClaim claim = Claim(csv_);
  ASSERT_TRUE(claim.Claimed());
  EXPECT_FALSE(fs::exists(goneLong));
  EXPECT_TRUE(fs::exists(goneLately));
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(journals_ / "journal-0000000000000000.sqlite.lock"));
  EXPECT_FALSE(fs::exists(journals_ / "file-1-2.lock"));
  ASSERT_EQ(claim.notes.size(), 1u);
  EXPECT_NE(claim.notes[0].find("gone-long.csv"), std::string::npos) << claim.notes[0];
}

}  // namespace
}  // namespace orvane
