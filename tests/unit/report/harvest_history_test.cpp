// Entering harvests into the history and reading them back: what an entry
// keeps, which entry is the baseline of a selection, and what the limits
// remove.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "history_fixture.h"
#include "sjis.h"

namespace orvane::test {
namespace {

// Text that does not compress to nothing, `size` bytes of it.
std::string VariedText(std::size_t size) {
  std::string text;
  unsigned value = 12345;
  while (text.size() < size) {
    value = value * 1103515245u + 12345u;
    text += "\"" + std::to_string(value >> 8) + "\",";
  }
  text.resize(size);
  return text;
}

TEST_F(HistoryTest, AnEntryGivesBackItsFilesAndWhatTheHarvestWas) {
  struct Case {
    const char* name;
    std::string csv;
    CsvEncoding encoding;
    bool withListFields;
    std::string listFields;
  };
  const Case cases[] = {
      {"code page 932 with list fields", Sj("\"業者ID\",\"商号\"\r\n\"1\",\"株式会社　表\"\r\n"),
       CsvEncoding::Cp932, true, "1\t株式会社\t東京都\n"},
      {"UTF-8 with a byte-order mark, no list fields",
       "\xEF\xBB\xBF\"業者ID\",\"商号\"\r\n\"1\",\"株式会社　表\"\r\n", CsvEncoding::Utf8Bom, false,
       ""},
      // The files are read a megabyte at a time.
      {"a file a byte past two reads, list fields of exactly one", VariedText((2 << 20) + 1),
       CsvEncoding::Cp932, true, VariedText(1 << 20)},
      {"empty list fields", "\"業者ID\"\r\n", CsvEncoding::Cp932, true, ""},
  };
  // Any bytes: a line break, the escape character, a control byte, CP932.
  const std::string identity = "13\n" + Sj("東京都") + "%25\x01 https://host";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HarvestHistory history(Folder());
    HarvestToEnter harvest;
    harvest.csvFile = WriteFile("in.csv", c.csv);
    harvest.identity = identity;
    harvest.finishedAt = At(5) + std::chrono::milliseconds(123);
    harvest.lines = 530'000;
    harvest.companies = 480'123;
    harvest.encoding = c.encoding;
    harvest.originalName = Sj("建設業者一覧.csv");
    if (c.withListFields) harvest.listFieldsFile = WriteFile("fields.tsv", c.listFields);
    const HistoryEntry entered = Enter(history, harvest);

    const HistoryListing listing = history.List();
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_TRUE(listing.skipped.empty());
    const HistoryEntry& entry = listing.entries.front();
    EXPECT_EQ(entry.id, entered.id);
    EXPECT_EQ(entry.identity, identity);
    EXPECT_EQ(entry.finishedAt, harvest.finishedAt);
    EXPECT_EQ(entry.lines, 530'000);
    EXPECT_EQ(entry.companies, 480'123);
    EXPECT_EQ(entry.encoding, c.encoding);
    EXPECT_EQ(entry.originalName, harvest.originalName);
    EXPECT_EQ(entry.csvBytes, c.csv.size());
    EXPECT_EQ(entry.storedBytes, entered.storedBytes);

    EXPECT_EQ(ExtractedCsv(history, entry), c.csv);
    const fs::path fields = sandbox_.Dir() / "fields.out";
    fs::remove(fields);
    const std::string error = history.ExtractListFields(entry, fields);
    if (c.withListFields) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(ReadWholeFile(fields), c.listFields);
    } else {
      EXPECT_NE(error, "");
      EXPECT_FALSE(fs::exists(fields));
    }
    fs::remove_all(Folder());
  }
}

TEST_F(HistoryTest, TheEndTimeIsKeptInUtcAndShownOnTheLocalClock) {
  HarvestHistory history(Folder());
  HarvestToEnter harvest = Harvest("a", 15);
  harvest.finishedAt += std::chrono::minutes(30);
  const HistoryEntry entry = Enter(history, harvest);
  const std::string description = ReadWholeFile(Folder() / (entry.id + ".entry"));
  EXPECT_NE(description.find("2026-05-01T15:30:00.000Z"), std::string::npos) << description;

  // Japan's clock is on the next day already.
  const char* zone = std::getenv("TZ");
  const std::string saved = zone ? zone : "";
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  EXPECT_EQ(LocalTimeText(entry.finishedAt), "2026/05/02 00:30");
  zone ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
}

TEST_F(HistoryTest, EachIdentityHasItsOwnNewestEntry) {
  HarvestHistory history(Folder());
  for (const auto& [identity, hour] : {std::pair{"tokyo", 1},
                                       {"osaka", 2},
                                       {"tokyo", 3},
                                       // Entered last, yet older than the other.
                                       {"osaka", 0}}) {
    Enter(history, Harvest(identity, hour));
  }
  const HistoryListing listing = history.List();
  ASSERT_EQ(listing.entries.size(), 4u);
  EXPECT_EQ(listing.entries.front().finishedAt, At(0));  // Oldest first.
  EXPECT_EQ(listing.entries.back().finishedAt, At(3));

  for (const auto& [identity, hour] : {std::pair{"tokyo", 3}, {"osaka", 2}}) {
    SCOPED_TRACE(identity);
    const auto newest = history.Newest(identity);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->finishedAt, At(hour));
    EXPECT_EQ(ExtractedCsv(history, *newest), CsvOf(identity, hour));
  }
  EXPECT_FALSE(history.Newest("kyoto"));
  EXPECT_FALSE(history.Newest("toky"));
}

TEST_F(HistoryTest, TheNewestEntryWithinAnAgeIsTheNewestIfItIsYoungEnough) {
  HarvestHistory history(Folder());
  Enter(history, Harvest("tokyo", 0));
  Enter(history, Harvest("tokyo", 24 * 10));
  Enter(history, Harvest("osaka", 24 * 12));
  const auto now = At(24 * 12);
  struct Case {
    int days;
    int expectedHour;  // -1: none.
  };
  constexpr std::array cases{
      Case{1, -1},
      Case{2, 24 * 10},  // Exactly two days old counts.
      Case{30, 24 * 10},
      Case{0, -1},
      Case{1'000'000, 24 * 10},  // Beyond what the clock spans.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    const auto found = history.NewestWithin("tokyo", std::chrono::days(c.days), now);
    EXPECT_EQ(found.has_value(), c.expectedHour >= 0);
    if (found) {
      EXPECT_EQ(found->finishedAt, At(c.expectedHour));
    }
  }
}

TEST_F(HistoryTest, EachIdentityKeepsItsNewestEntriesOnly) {
  HarvestHistory history(Folder(), {.keep = 2});
  for (const auto& [identity, hour] :
       {std::pair{"tokyo", 1}, {"tokyo", 2}, {"osaka", 3}, {"tokyo", 4}, {"tokyo", 5}}) {
    Enter(history, Harvest(identity, hour));
  }
  std::vector<std::pair<std::string, std::chrono::system_clock::time_point>> kept;
  for (const HistoryEntry& entry : history.List().entries) {
    kept.emplace_back(entry.identity, entry.finishedAt);
  }
  const decltype(kept) expected{{"osaka", At(3)}, {"tokyo", At(4)}, {"tokyo", At(5)}};
  EXPECT_EQ(kept, expected);
  // Only the entries' files are left: a removed entry leaves nothing.
  std::size_t files = 0;
  for (const auto& file : fs::directory_iterator(Folder())) {
    if (file.path().filename() != ".lock") ++files;
  }
  EXPECT_EQ(files, 3u * 2);

  // Keeping none turns the history off, and empties it.
  HarvestHistory off(Folder(), {.keep = 0});
  const EnterOutcome outcome = off.Enter(Harvest("tokyo", 6));
  EXPECT_EQ(outcome.error, "");
  EXPECT_FALSE(outcome.entry);
  EXPECT_TRUE(off.List().entries.empty());
}

TEST_F(HistoryTest, AllEntriesStayWithinTheSizeButTheNewOneIsKept) {
  HarvestHistory unlimited(Folder());
  const std::uint64_t size = Enter(unlimited, Harvest("tokyo", 1)).storedBytes;
  ASSERT_GT(size, 0u);

  // Room for two entries of about this size: the oldest of all goes first,
  // though its identity is not over its count.
  HarvestHistory twoFit(Folder(), {.keep = 12, .maxBytes = size * 5 / 2});
  Enter(twoFit, Harvest("osaka", 2));
  Enter(twoFit, Harvest("tokyo", 3));
  std::vector<std::chrono::system_clock::time_point> kept;
  for (const HistoryEntry& entry : twoFit.List().entries) kept.push_back(entry.finishedAt);
  EXPECT_EQ(kept, (std::vector{At(2), At(3)}));

  // An entry larger than the whole limit still goes in, alone.
  HarvestHistory tiny(Folder(), {.keep = 12, .maxBytes = 1});
  const HistoryEntry last = Enter(tiny, Harvest("kyoto", 4));
  const HistoryListing listing = tiny.List();
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries.front().id, last.id);
}

}  // namespace
}  // namespace orvane::test
