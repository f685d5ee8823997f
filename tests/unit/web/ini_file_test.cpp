/*
 * Tests the INI reader and writer: IniDocument parses and edits INI text held in memory, and
 * IniFile ties such a document to a path. Reads never create the file, and each write either
 * replaces the file whole or leaves it as it was. The in-memory tests cover lookup rules, integer
 * parsing and which lines each edit touches. The fixture tests use a folder per process and cover
 * missing folders, a write cut short by a file size limit in a forked child, and paths that are
 * not regular files or exceed kMaxSize.
 */
#include "web/ini_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sjis.h"
#include "web/text_file.h"

namespace orvane {
namespace {

using test::Sj;
using namespace std::string_literals;

// Names are trimmed and matched without regard to case, a bare CR also ends a line, a line with no
// "=" or an empty key gives no entry, a matching pair of quotes around a value is removed while a
// lone quote stays, and the "]" inside ゾ does not close its section name.
TEST(IniDocument, ReadsLikeTheProfileFunctions) {
  const IniDocument ini(
      "Category=orphan\r\n"
      "; Category=comment\r\n"
      "[ config ]\r\n"
      "  category =  1010  \r\n"
      "Category=second\n"
      "quoted=\"  a b \"\r\n"
      "single='x'\r"
      "half=\"x\r\n"
      "no equals sign\r\n"
      "=no key\r\n"
      "[Config]\r\n"
      "Area=from the second section\r\n"
      "[" +
      Sj("ゾ") +
      "]\r\n"  // 0x83 0x5D: the second byte is a "]".
      "k=" +
      Sj("東京都") + "\r\n");
  struct Row {
    std::string section, key;
    // nullopt marks a key that Find must not find at all.
    std::optional<std::string> value;
  };
  const Row rows[] = {
      {"Config", "Category", "1010"},  // Case and blanks do not matter.
      {"CONFIG", "CATEGORY", "1010"},  // The first entry of a key counts.
      {"Config", "quoted", "  a b "},  // Quotes go, what they enclose stays.
      {"Config", "single", "x"},
      {"Config", "half", "\"x"},
      {"Config", "no equals sign", std::nullopt},
      {"Config", "Area", std::nullopt},  // Only the first section of a name counts.
      {Sj("ゾ"), "k", Sj("東京都")},
      {"Missing", "Category", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ini.Find(row.section, row.key), row.value) << row.section << "/" << row.key;
  }
  EXPECT_EQ(ini.ReadString("Config", "Missing", "fallback"), "fallback");
}

// The value is trimmed before parsing, so " 13 " reads as 13; empty, partly numeric, non-numeric
// or out-of-range text gives the default, as does an empty document.
TEST(IniDocument, ReadsIntegersAsStrToIntDefDoes) {
  struct Row {
    std::string value;
    std::int32_t expected;
  };
  const Row rows[] = {
      {"13", 13}, {" 13 ", 13}, {"0x0D", 13}, {"$d", 13},         {"-1", -1},
      {"", 7},    {"13a", 7},   {"abc", 7},   {"99999999999", 7},
  };
  for (const auto& row : rows) {
    const IniDocument ini("[Config]\r\nAreasel=" + row.value + "\r\n");
    EXPECT_EQ(ini.ReadInteger("Config", "Areasel", 7), row.expected) << row.value;
  }
  EXPECT_EQ(IniDocument().ReadInteger("Config", "Areasel", 7), 7);
}

// Writes give every line a CRLF ending, even lines they do not touch, and drop the blanks around a
// replaced key's "=". The last loop parses the output again to prove each written value is found.
TEST(IniDocument, WritesChangeOnlyTheirOwnLines) {
  struct Write {
    std::string section, key, value;
  };
  struct Row {
    const char* name;
    std::string before;
    std::vector<Write> writes;
    std::string after;
  };
  const std::vector<Row> rows = {
      {"from scratch, in the order written",
       "",
       {{"Config", "Category", "10"}, {"Config", "Area", "01"}, {"Config", "Areasel", "0"}},
       "[Config]\r\nCategory=10\r\nArea=01\r\nAreasel=0\r\n"},
      {"an existing value is replaced where it stands, the key keeps its spelling",
       "; mine\n[CONFIG]\n  AREA = 1 \nx\n[Service]\nHost=h\n",
       {{"Config", "Area", "0"}},
       "; mine\r\n[CONFIG]\r\nAREA=0\r\nx\r\n[Service]\r\nHost=h\r\n"},
      {"a new key ends its section, before the blank lines",
       "[Config]\r\nArea=1\r\n\r\n[Service]\r\nHost=h\r\n",
       {{"config", "Areasel", "3"}},
       "[Config]\r\nArea=1\r\nAreasel=3\r\n\r\n[Service]\r\nHost=h\r\n"},
      {"a new section ends the file, set apart by a blank line",
       "[Service]\r\nHost=h",
       {{"Config", "Area", "1"}},
       "[Service]\r\nHost=h\r\n\r\n[Config]\r\nArea=1\r\n"},
      {"only the first of two sections of a name is written",
       "[Config]\r\n[Config]\r\nArea=1\r\n",
       {{"Config", "Area", "0"}},
       "[Config]\r\nArea=0\r\n[Config]\r\nArea=1\r\n"},
      {"bytes after a zero byte survive",
       "[Config]\r\nArea=1\r\nx\0y\r\n"s,
       {{"Config", "Area", "0"}},
       "[Config]\r\nArea=0\r\nx\0y\r\n"s},
  };
  for (const auto& row : rows) {
    IniDocument ini(row.before);
    for (const auto& w : row.writes) EXPECT_TRUE(ini.WriteString(w.section, w.key, w.value));
    EXPECT_EQ(ini.Text(), row.after) << row.name;
    for (const auto& w : row.writes) {
      EXPECT_EQ(IniDocument(ini.Text()).Find(w.section, w.key), w.value) << row.name;
    }
  }
}

// A write is refused and the text left unchanged when a name is empty, has blanks at either end,
// or holds a character that would end a line or open or close a section, key or comment, and when
// a value holds a line break.
TEST(IniDocument, RefusesWritesThatWouldBreakTheFormat) {
  struct Row {
    std::string section, key, value;
  };
  const Row rows[] = {
      {"", "k", "v"},   {"s", "", "v"},    {"s", "k", "a\r\nb"}, {"s", "k", "a\nb"},
      {"s]", "k", "v"}, {"s", "k=x", "v"}, {"s", ";k", "v"},     {"s", "[k", "v"},
      {" s", "k", "v"}, {"s", "k ", "v"},  {"s\n", "k", "v"},
  };
  for (const auto& row : rows) {
    IniDocument ini("[s]\r\n");
    EXPECT_FALSE(ini.WriteString(row.section, row.key, row.value)) << row.section << row.key;
    EXPECT_EQ(ini.Text(), "[s]\r\n");
  }
}

// Each test works in a folder named after the process id, removed before and after it runs;
// TearDown first gives the owner full rights so the removal is not blocked by a mode that a test
// left.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::path(::testing::TempDir()) / ("orvane_ini_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// A missing file reads as the default and stays missing; the first write creates it with CRLF
// text, and a fresh IniFile on the same path sees both writes.
TEST_F(IniFileTest, EachWriteReachesTheFileAtOnce) {
  const auto path = dir_ / "vux.ini";
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString("Config", "Area", "none"), "none");
  EXPECT_FALSE(std::filesystem::exists(path));  // Reading creates nothing.

  ASSERT_TRUE(ini.WriteString("Config", "Area", Sj("東京")));
  EXPECT_EQ(ReadWholeFile(path), "[Config]\r\nArea=" + Sj("東京") + "\r\n");
  ASSERT_TRUE(ini.WriteInteger("Config", "Areasel", -13));
  EXPECT_EQ(IniFile(path).ReadInteger("Config", "Areasel", 0), -13);
  EXPECT_EQ(IniFile(path).ReadString("Config", "Area", ""), Sj("東京"));
}

// WriteString returns false for a missing folder, a folder at the path and a refused value; in the
// last case the file's bytes and the value read back stay as before.
TEST_F(IniFileTest, AFailedWriteReportsItAndLeavesTheFileAlone) {
  // A missing folder is not created.
  IniFile inMissingFolder(dir_ / "db" / "vux.ini");
  EXPECT_FALSE(inMissingFolder.WriteString("Config", "Area", "1"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "db"));

  // A folder where the file should be cannot be written, even by root.
  std::filesystem::create_directories(dir_ / "folder.ini");
  IniFile onFolder(dir_ / "folder.ini");
  EXPECT_FALSE(onFolder.WriteString("Config", "Area", "1"));

  const auto path = dir_ / "kept.ini";
  std::ofstream(path, std::ios::binary) << "[Config]\r\nArea=1\r\n";
  IniFile ini(path);
  EXPECT_FALSE(ini.WriteString("Config", "Area", "a\nb"));
  EXPECT_EQ(ReadWholeFile(path), "[Config]\r\nArea=1\r\n");
  EXPECT_EQ(ini.ReadString("Config", "Area", ""), "1");
}

// The child ignores SIGXFSZ so that writing past the limit fails with an error instead of killing
// the process. It exits 0 only if WriteString reported failure, which the parent checks along with
// the old file's bytes and a folder that holds nothing else.
TEST_F(IniFileTest, AWriteCutShortLeavesTheOldFileWhole) {
  const auto path = dir_ / "vux.ini";
  const std::string old = "[Config]\r\nArea=1\r\n";
  std::ofstream(path, std::ios::binary) << old;
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A child whose files may not grow past 24 bytes: the new text does not
  // fit, as on a full disk.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit fsize{24, 24};
    ::setrlimit(RLIMIT_FSIZE, &fsize);
    IniFile ini(path);
    ::_exit(ini.WriteString("Config", "Category", "1111111111") ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadWholeFile(path), old);
  EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir_), {}),
            std::vector<std::filesystem::path>{path});  // No temporary file left.

  // Without the limit the same write replaces the file, keeping its mode.
  ASSERT_TRUE(IniFile(path).WriteString("Config", "Category", "1111111111"));
  EXPECT_EQ(ReadWholeFile(path), "[Config]\r\nArea=1\r\nCategory=1111111111\r\n");
  EXPECT_EQ(std::filesystem::status(path).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The header is 18 bytes, so full.ini is exactly kMaxSize and is read, while huge.ini is 18 bytes
// over and is refused as TooLarge. A refused file reads as defaults and rejects writes, and the
// final size check shows that huge.ini was left untouched.
TEST_F(IniFileTest, RefusesFilesThatWouldHangOrEatMemory) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo.ini").c_str(), 0600), 0);
  std::filesystem::create_directories(dir_ / "folder.ini");
  std::ofstream(dir_ / "huge.ini", std::ios::binary) << "[Config]\r\nArea=1\r\n"
                                                     << std::string(IniFile::kMaxSize, ';');
  std::ofstream(dir_ / "full.ini", std::ios::binary) << "[Config]\r\nArea=1\r\n"
                                                     << std::string(IniFile::kMaxSize - 18, ';');
  struct Row {
    std::filesystem::path path;
    IniFile::Refusal refusal;
  };
  const Row rows[] = {
      {dir_ / "fifo.ini", IniFile::Refusal::NotAFile},
      {dir_ / "folder.ini", IniFile::Refusal::NotAFile},
      {"/dev/zero", IniFile::Refusal::NotAFile},
      {dir_ / "huge.ini", IniFile::Refusal::TooLarge},
      {dir_ / "full.ini", IniFile::Refusal::None},  // Exactly the limit.
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    IniFile ini(row.path);
    EXPECT_EQ(ini.Refused(), row.refusal);
    const bool accepted = row.refusal == IniFile::Refusal::None;
    EXPECT_EQ(ini.ReadString("Config", "Area", "none"), accepted ? "1" : "none");
    if (!accepted) {
      EXPECT_FALSE(ini.WriteString("Config", "Area", "0"));
    }
  }
  EXPECT_EQ(std::filesystem::file_size(dir_ / "huge.ini"), IniFile::kMaxSize + 18);
}

}  // namespace
}  // namespace orvane
