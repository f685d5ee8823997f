// Where the command line's run folders go: the installed program's private
// runtime folder, else $TMPDIR.
#include "run_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(RunFolderParent, InstalledUsesTheRuntimeFolderPortableAndUnusableOnesTmpdir) {
  // mkdtemp replaces the trailing XXXXXX in place, so after this call the pattern holds the path
  // of the folder it made; a null result means there is no scratch folder, and the test stops.
  std::string pattern = (fs::temp_directory_path() / "orvane-run-folder-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path scratch = pattern;
  const fs::path tmpdir = scratch / "tmp";
  fs::create_directory(tmpdir);
  // A plain file, so that a runtime folder below it cannot be made and the run folder's parent
  // falls back to TMPDIR.
  std::ofstream(scratch / "file") << "x";
  const char* oldTmpdir = std::getenv("TMPDIR");
  // The old value is copied before setenv changes TMPDIR, because the pointer getenv returned may
  // not stay valid afterwards; it is put back at the end.
  const std::string savedTmpdir = oldTmpdir != nullptr ? oldTmpdir : "";
  ::setenv("TMPDIR", tmpdir.c_str(), 1);

  struct Row {
    const char* name;
    FolderLayout layout;
    fs::path runtime;
    fs::path expected;
  };
  const Row rows[] = {
      {"installed: made, private", FolderLayout::Installed, scratch / "run/user/orvane",
       scratch / "run/user/orvane"},
      {"installed, runtime below a file", FolderLayout::Installed, scratch / "file/orvane", tmpdir},
      {"portable", FolderLayout::Portable, scratch / "portable/orvane", tmpdir},
  };
  // Each row points the runtime folder somewhere else, and TMPDIR stays the same for all of them.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramFolders folders;
    folders.layout = row.layout;
    folders.runtimeFolder = row.runtime;
    EXPECT_EQ(cli::RunFolderParent(folders), row.expected);
    // Nothing is made where it is not used.
    EXPECT_EQ(fs::exists(row.runtime), row.expected == row.runtime);
  }
  struct stat st {};
  ASSERT_EQ(::stat((scratch / "run/user/orvane").c_str(), &st), 0);
  // Only the permission bits are compared: the runtime folder that was made must be open to its
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  if (oldTmpdir != nullptr) {
    ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace orvane
