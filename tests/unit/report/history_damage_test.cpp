// What a crash, a full disk or a damaged file leaves in the history: never
// an entry that reads as whole, never a baseline that is not one, and
// nothing that lingers after the next entering.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "history_fixture.h"

namespace orvane::test {
namespace {

// Shrinks the file in place by dropping its last `bytes` bytes, so the file must hold at least
// that many bytes.
void CutShort(const fs::path& file, std::uintmax_t bytes) {
  fs::resize_file(file, fs::file_size(file) - bytes);
}

// Opening with both in and out keeps the existing contents and replaces only the bytes from offset
// `at`; an out-only stream would truncate the file first.
void Overwrite(const fs::path& file, std::uintmax_t at, const std::string& bytes) {
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  stream.seekp(static_cast<std::streamoff>(at));
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(HistoryTest, ADamagedEntryIsSkippedWithItsReasonAndRemovedLater) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& stem)> damage;  // Given the folder / id.
    const char* reason;                                // Part of the reason given.
  };
  // Appends the suffix to the id as text. The ids hold a dot, so path extension calls would treat
  // part of the id as an extension.
  const auto file = [](const fs::path& stem, const char* suffix) {
    return fs::path(stem.string() + suffix);
  };
  // Each case damages one of the newer entry's three files. `reason` only has to appear somewhere
  // in the skip reason, so the wording around it is free to change.
  const Case cases[] = {
      {"compressed CSV cut short", [&](const fs::path& s) { CutShort(file(s, ".csv.zst"), 5); },
       "bytes"},
      {"compressed CSV missing", [&](const fs::path& s) { fs::remove(file(s, ".csv.zst")); },
       "missing"},
      {"not a zstd frame", [&](const fs::path& s) { Overwrite(file(s, ".csv.zst"), 0, "JUNK"); },
       "no zstd frame"},
      {"list fields cut short", [&](const fs::path& s) { CutShort(file(s, ".fields.zst"), 1); },
       "list fields"},
      {"description cut short", [&](const fs::path& s) { CutShort(file(s, ".entry"), 4); },
       "cut short"},
      {"description missing", [&](const fs::path& s) { fs::remove(file(s, ".entry")); },
       "never finished"},
      {"description not one", [&](const fs::path& s) { Overwrite(file(s, ".entry"), 0, "x"); },
       "not an entry"},
  };
  // Every case starts from a fresh history in the same folder. The folder is removed at the end of
  // the iteration, so a case never sees entries left by the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HarvestHistory history(Folder());
    Enter(history, Harvest("tokyo", 1));
    HarvestToEnter newer = Harvest("tokyo", 2);
    // A list-fields file makes Enter write a .fields.zst beside the CSV, so the list-fields case
    // has a file to cut.
    newer.listFieldsFile = WriteFile("fields.tsv", "1\t2\n");
    const HistoryEntry damaged = Enter(history, newer);
    // The damage comes after Enter has returned, as a crash or disk fault between entering and
    // listing would leave it.
    c.damage(Folder() / damaged.id);

    const HistoryListing listing = history.List();
    // Only the whole older entry is listed. The damaged one must appear in skipped and never among
    // the entries.
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries.front().finishedAt, At(1));
    ASSERT_EQ(listing.skipped.size(), 1u);
    EXPECT_EQ(listing.skipped.front().id, damaged.id);
    EXPECT_NE(listing.skipped.front().reason.find(c.reason), std::string::npos)
        << listing.skipped.front().reason;
    // The baseline is the older entry that is whole.
    const auto baseline = history.Newest("tokyo");
    ASSERT_TRUE(baseline);
    EXPECT_EQ(baseline->finishedAt, At(1));

    // Entering any harvest, even of another identity, clears what the damaged entry left. After it
    // nothing is skipped and none of its three files remain.
    Enter(history, Harvest("osaka", 3));
    EXPECT_TRUE(history.List().skipped.empty());
    for (const char* suffix : {".entry", ".csv.zst", ".fields.zst"}) {
      EXPECT_FALSE(fs::exists(file(Folder() / damaged.id, suffix))) << suffix;
    }
    fs::remove_all(Folder());
  }
}

TEST_F(HistoryTest, DamageInsideTheCompressedDataShowsWhenItIsExtracted) {
  HarvestHistory history(Folder());
  std::string csv;
  // Twenty thousand distinct quoted numbers (i times 7919) make the compressed file large, so the
  // byte at half its size lies well past the start.
  for (int i = 0; i < 20'000; ++i) csv += "\"" + std::to_string(i * 7919) + "\"\r\n";
  HarvestToEnter harvest = Harvest("tokyo", 1);
  harvest.csvFile = WriteFile("big.csv", csv);
  const HistoryEntry entry = Enter(history, harvest);
  const fs::path compressed = Folder() / (entry.id + ".csv.zst");
  const auto middle = fs::file_size(compressed) / 2;
  std::string byte(1, '\0');
  std::ifstream(compressed, std::ios::binary)
      .seekg(static_cast<std::streamoff>(middle))
      .read(byte.data(), 1);
  // Flipping bit 0x20 of that one byte keeps the file's size and changes nothing else.
  byte[0] = static_cast<char>(byte[0] ^ 0x20);
  Overwrite(compressed, middle, byte);

  const fs::path out = sandbox_.Dir() / "out.csv";
  // ExtractCsv returns an error text, and an empty one on success.
  EXPECT_NE(history.ExtractCsv(entry, out), "");
  EXPECT_FALSE(fs::exists(out));  // Nothing half written is left.
}

TEST_F(HistoryTest, LeftoversOfAnEntryNeverFinishedAreNoEntryAndGoAtTheNextEntering) {
  HarvestHistory history(Folder());
  Enter(history, Harvest("tokyo", 1));
  // A crash while compressing, and one after the compressed file was put
  // in place but before its description.
  std::ofstream(Folder() / ".tmp-a1b2c3", std::ios::binary) << "\x28\xB5\x2F\xFD partial";
  // This file has an id-shaped name but no .entry description. List reports its id as skipped and
  // never as an entry.
  std::ofstream(Folder() / "20260501T020000.000Z-0000abcd.csv.zst", std::ios::binary) << "x";

  const HistoryListing listing = history.List();
  ASSERT_EQ(listing.entries.size(), 1u);
  ASSERT_EQ(listing.skipped.size(), 1u);
  EXPECT_EQ(listing.skipped.front().id, "20260501T020000.000Z-0000abcd");

  // The next Enter removes both leftovers, the .tmp- file and the lone compressed file, and keeps
  // the two whole entries.
  Enter(history, Harvest("tokyo", 2));
  EXPECT_TRUE(Temporaries().empty());
  EXPECT_FALSE(fs::exists(Folder() / "20260501T020000.000Z-0000abcd.csv.zst"));
  EXPECT_EQ(history.List().entries.size(), 2u);
}

TEST_F(HistoryTest, AHarvestThatCannotBeEnteredSaysWhyAndLeavesNothing) {
  struct Case {
    const char* name;
    // arrange may change the harvest, or redirect the folder that the second history is opened on.
    std::function<void(HarvestToEnter&, fs::path& folder)> arrange;
  };
  const Case cases[] = {
      {"the folder cannot be made",
       [&](HarvestToEnter&, fs::path& folder) { folder = WriteFile("file", "x") / "history"; }},
      {"the CSV file is gone", [](HarvestToEnter& h, fs::path&) { fs::remove(h.csvFile); }},
      {"the list fields are gone",
       [&](HarvestToEnter& h, fs::path&) { h.listFieldsFile = sandbox_.Dir() / "none.tsv"; }},
      // A pipe would block the open until a writer came.
      {"the CSV file is a pipe",
       [&](HarvestToEnter& h, fs::path&) {
         h.csvFile = sandbox_.Dir() / "fifo";
         // mkfifo fails if the pipe is left over from an earlier case, which is why each iteration
         // removes it at the end.
         ASSERT_EQ(::mkfifo(h.csvFile.c_str(), 0600), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = Folder();
    // A first history enters the older harvest before the damage, so the failed Enter can be
    // checked against a baseline that exists.
    HarvestHistory before(folder);
    Enter(before, Harvest("tokyo", 1));
    HarvestToEnter harvest = Harvest("tokyo", 2);
    c.arrange(harvest, folder);

    HarvestHistory history(folder);
    const EnterOutcome outcome = history.Enter(harvest);
    EXPECT_NE(outcome.error, "");
    EXPECT_FALSE(outcome.entry);
    // A redirected folder lies under a regular file and cannot exist, so temporaries and the
    // baseline are checked only for the real folder.
    if (folder == Folder()) {
      EXPECT_TRUE(Temporaries().empty());
      const auto baseline = history.Newest("tokyo");
      ASSERT_TRUE(baseline);
      EXPECT_EQ(baseline->finishedAt, At(1));
    }
    fs::remove_all(Folder());
    fs::remove(sandbox_.Dir() / "fifo");
  }
}

// A full disk, played by a limit on the size of files this process writes.
TEST_F(HistoryTest, AFullDiskLeavesTheHistoryAsItWas) {
  HarvestHistory history(Folder());
  const HistoryEntry first = Enter(history, Harvest("tokyo", 1));
  std::string noise;
  unsigned value = 1;
  // A linear congruential generator fills 256 KiB with the top byte of each value. Such noise
  // compresses poorly, so the compressed output outgrows the 64 KiB limit.
  for (int i = 0; i < 256 * 1024; ++i) {
    value = value * 1664525u + 1013904223u;
    noise += static_cast<char>(value >> 24);
  }
  HarvestToEnter harvest = Harvest("tokyo", 2);
  harvest.csvFile = WriteFile("noise.csv", noise);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring the
  // signal makes the write fail with an error instead.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  // Only the soft limit is lowered, and the hard limit stays as it was.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Enter is the only call made under the lower limit. The limit and the handler are restored
  // straight after it, before any ASSERT can leave the test early.
  const EnterOutcome outcome = history.Enter(harvest);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_NE(outcome.error, "");
  EXPECT_FALSE(outcome.entry);
  EXPECT_TRUE(Temporaries().empty());
  const HistoryListing listing = history.List();
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries.front().id, first.id);
  EXPECT_TRUE(listing.skipped.empty());
}

}  // namespace
}  // namespace orvane::test
