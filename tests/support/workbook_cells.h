// Workbooks read back for tests by LibreOffice Calc, a reader that shares
// no code with the writer: every sheet converted to CSV, text cells
// quoted and numbers and dates bare, so a test sees both what a cell
// holds and whether it is text.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::test {

struct SheetCell {
  std::string text;  // Dates as MM/DD/YYYY, numbers unformatted.
  bool isText = false;

  friend bool operator==(const SheetCell&, const SheetCell&) = default;
  // A failed expectation shows the cell, not its bytes.
  friend void PrintTo(const SheetCell& cell, std::ostream* out) {
    *out << (cell.isText ? "T(\"" + cell.text + "\")" : "N(" + cell.text + ")");
  }
};

using SheetRows = std::vector<std::vector<SheetCell>>;

// Where the tests find LibreOffice: set by the build when it is there.
inline const char* OfficeProgram() {
#ifdef ORVANE_SOFFICE
  return ORVANE_SOFFICE;
#else
  return "";
#endif
}

// One CSV text as LibreOffice writes it: quoted fields may hold commas,
// doubled quotes and line breaks.
inline SheetRows ParseSheetCsv(const std::string& csv) {
  SheetRows rows;
  std::vector<SheetCell> row;
  SheetCell cell;
  bool quoted = false;
  bool any = false;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    if (quoted) {
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
        cell.text.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell.text.push_back(c);
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      cell.isText = true;
      any = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell = {};
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') ++i;
      row.push_back(std::move(cell));
      rows.push_back(std::move(row));
      row.clear();
      cell = {};
      any = false;
    } else {
      cell.text.push_back(c);
      any = true;
    }
  }
  if (any) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Every sheet of `xlsx` by name; empty when LibreOffice could not read it.
// `scratch` takes LibreOffice's profile and the CSV files.
inline std::map<std::string, SheetRows> ReadWorkbook(const std::filesystem::path& xlsx,
                                                     const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  const fs::path out = scratch / "sheets";
  fs::remove_all(out);
  fs::create_directories(out);
  // Tokens: comma, quote, UTF-8, line 1, no column types, default
  // language, quote every text cell, -, values rather than as shown,
  // no formulas, -, every sheet into a file of its own.
  const std::string filter =
      "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false,false,false,-1";
  const std::string profile = "-env:UserInstallation=file://" + (scratch / "office").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execlp("timeout", "timeout", "180", OfficeProgram(), profile.c_str(), "--headless",
             "--convert-to", filter.c_str(), "--outdir", out.c_str(), xlsx.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::map<std::string, SheetRows> sheets;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return sheets;
  const std::string prefix = xlsx.stem().string() + "-";
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().stem().string();
    if (name.rfind(prefix, 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    sheets[name.substr(prefix.size())] = ParseSheetCsv(text);
  }
  return sheets;
}

// The cell at row r, column c, or an empty cell past the rows the reader gave.
inline SheetCell At(const SheetRows& rows, std::size_t r, std::size_t c) {
  if (r >= rows.size() || c >= rows[r].size()) return {};
  return rows[r][c];
}

// A text cell and a number (or date) cell, for expectations.
inline SheetCell T(std::string text) { return {std::move(text), true}; }
inline SheetCell N(std::string text) { return {std::move(text), false}; }

}  // namespace orvane::test
