// Which layout a program folder gets, where each file goes in it, and the
// run logs' names and rotation.
#include "harvest/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// mkdtemp replaces XXXXXX to make a new folder. The destructor first gives the owner full rights
// back, since a test may leave a subfolder unwritable, and ignores errors so it never throws.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orvane-folders-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

// Lookup captures this, so the Environment must outlive the returned lookup. The returned pointers
// point into the map's strings, and a missing name gives nullptr as for an unset variable.
struct Environment {
  std::map<std::string, std::string> values;
  EnvironmentLookup Lookup() const {
    return [this](const char* name) -> const char* {
      const auto found = values.find(name);
      return found == values.end() ? nullptr : found->second.c_str();
    };
  }
};

// Every XDG value here is absolute, so each is used as given.
const Environment kXdg{{{"HOME", "/home/u"},
                        {"XDG_CONFIG_HOME", "/x/config"},
                        {"XDG_STATE_HOME", "/x/state"},
                        {"XDG_CACHE_HOME", "/x/cache"},
                        {"XDG_RUNTIME_DIR", "/run/user/1"}}};

// A writable db folder beside the program makes the layout Portable: settings, database and
// history go in db and responses beside the program. The state folder still comes from
// XDG_STATE_HOME.
TEST(FindFolders, WritableDbBesideTheProgramKeepsEverythingThere) {
  TempDir program;
  fs::create_directory(program.Path() / "db");
  const ProgramFolders folders = FindFolders(program.Path(), kXdg.Lookup());
  EXPECT_EQ(folders.layout, FolderLayout::Portable);
  EXPECT_EQ(folders.settingsFile, program.Path() / "db" / "vux.ini");
  EXPECT_EQ(folders.databaseFile, program.Path() / "db" / "vux_data.db");
  EXPECT_EQ(folders.responseFolder, program.Path());
  EXPECT_EQ(folders.stateFolder, "/x/state/orvane");
  EXPECT_EQ(folders.historyFolder, program.Path() / "db" / "history");
}

TEST(FindFolders, WithoutAWritableDbTheFilesGoWhereLinuxProgramsKeepThem) {
  struct Case {
    const char* name;
    bool dbAsFile;  // A file named db, not a folder.
  };
  // Both cases give Installed, with the database taken from ../share/orvane beside the program's
  // bin folder, and runtime files from XDG_RUNTIME_DIR.
  for (const Case& c : {Case{"no db", false}, Case{"db is a file", true}}) {
    SCOPED_TRACE(c.name);
    TempDir root;
    const fs::path bin = root.Path() / "usr" / "bin";
    fs::create_directories(bin);
    if (c.dbAsFile) Touch(bin / "db");
    const ProgramFolders folders = FindFolders(bin, kXdg.Lookup());
    EXPECT_EQ(folders.layout, FolderLayout::Installed);
    EXPECT_EQ(folders.settingsFile, "/x/config/orvane/vux.ini");
    EXPECT_EQ(folders.databaseFile, root.Path() / "usr" / "share" / "orvane" / "vux_data.db");
    EXPECT_EQ(folders.responseFolder, "/run/user/1/orvane");
    EXPECT_EQ(folders.runtimeFolder, "/run/user/1/orvane");
    EXPECT_EQ(folders.stateFolder, "/x/state/orvane");
    EXPECT_EQ(folders.historyFolder, "/x/state/orvane/history");
  }
}

TEST(FindFolders, ReadOnlyCopyOfAPortableFolderKeepsItsDatabase) {
  // Read and search rights only make db unwritable. The rights come back right after the call,
  // before any expectation can stop the test. The existing database file is still used, though the
  // layout is Installed.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write to any folder";
  TempDir program;
  const fs::path db = program.Path() / "db";
  fs::create_directory(db);
  Touch(db / "vux_data.db");
  fs::permissions(db, fs::perms::owner_read | fs::perms::owner_exec);
  const ProgramFolders folders = FindFolders(program.Path(), kXdg.Lookup());
  fs::permissions(db, fs::perms::owner_all);
  EXPECT_EQ(folders.layout, FolderLayout::Installed);
  EXPECT_EQ(folders.databaseFile, db / "vux_data.db");
  EXPECT_EQ(folders.settingsFile, "/x/config/orvane/vux.ini");
}

TEST(FindFolders, UnsetOrRelativeXdgVariablesFallBackBelowHome) {
  struct Case {
    const char* name;
    Environment environment;
  };
  // Relative XDG values are treated as if unset, falling back to the usual folders below HOME.
  const Case cases[] = {
      {"unset", Environment{{{"HOME", "/home/u"}}}},
      {"relative", Environment{{{"HOME", "/home/u"},
                                {"XDG_CONFIG_HOME", "config"},
                                {"XDG_STATE_HOME", "state"},
                                {"XDG_CACHE_HOME", "cache"},
                                {"XDG_RUNTIME_DIR", "run"}}}},
  };
  TempDir program;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramFolders folders = FindFolders(program.Path(), c.environment.Lookup());
    EXPECT_EQ(folders.settingsFile, "/home/u/.config/orvane/vux.ini");
    EXPECT_EQ(folders.stateFolder, "/home/u/.local/state/orvane");
    // Without a runtime folder the temporary file goes to the cache.
    EXPECT_EQ(folders.responseFolder, "/home/u/.cache/orvane");
  }
}

TEST(MakeFolder, MakesMissingParentsPrivate) {
  TempDir root;
  const fs::path folder = root.Path() / "a" / "b";
  ASSERT_TRUE(MakeFolder(folder));
  ASSERT_TRUE(MakeFolder(folder));  // Already there.
  // Both the new folder and the parent made for it get exactly owner rwx and nothing for group or
  // others; a path below a plain file cannot be made.
  for (const fs::path& made : {root.Path() / "a", folder}) {
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  Touch(root.Path() / "file");
  EXPECT_FALSE(MakeFolder(root.Path() / "file" / "below"));
}

// A system_clock time from milliseconds since the epoch.
std::chrono::system_clock::time_point At(std::int64_t millis) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(millis));
}

TEST(NewRunLogPath, NamesTheLogAfterTheTimeInUtc) {
  TempDir state;
  // 2026-12-13 03:56:07.089 UTC
  const fs::path log = NewRunLogPath(state.Path(), At(1'797'134'167'089));
  // The name holds the UTC time to the millisecond. NewRunLogPath only picks the name and leaves
  // the file uncreated.
  EXPECT_EQ(log, state.Path() / "logs" / "run-20261213T035607.089Z.log");
  EXPECT_FALSE(fs::exists(log));
  Touch(log);
  // A second run in the same millisecond gets the next one.
  EXPECT_EQ(NewRunLogPath(state.Path(), At(1'797'134'167'089)).filename(),
            "run-20261213T035607.090Z.log");
}

TEST(NewRunLogPath, KeepsTheNewestLogsOnly) {
  TempDir state;
  const fs::path logs = state.Path() / "logs";
  std::vector<fs::path> made;
  for (int i = 0; i < 25; ++i) {
    // A keep limit of 100 removes nothing while 25 logs, one second apart, are made.
    made.push_back(NewRunLogPath(state.Path(), At(1'797'134'167'000 + i * 1000), 100));
    Touch(made.back());
  }
  Touch(logs / "notes.txt");  // Not a log: left alone.

  // With a limit of 20 the call removes old logs so that, counting the one about to be made, 20
  // remain: 25 + 1 - 20 = 6 removed.
  const fs::path next = NewRunLogPath(state.Path(), At(1'797'134'167'000 + 60'000), 20);
  Touch(next);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(logs)) {
    if (entry.path().extension() == ".log") ++count;
  }
  EXPECT_EQ(count, 20);
  // The six removed are made[0] to made[5], the oldest by time in their names.
  EXPECT_FALSE(fs::exists(made[5]));  // The six oldest went.
  EXPECT_TRUE(fs::exists(made[6]));
  EXPECT_TRUE(fs::exists(logs / "notes.txt"));
}

}  // namespace
}  // namespace orvane
