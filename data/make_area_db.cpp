// Builds the area database from the tables in data/:
//   make_area_db prefectures.tsv municipalities.tsv vux_data.db
// T00_AREA holds the 47 prefectures by AreaID (their JIS X 0401 code),
// T01_CITY the municipalities and designated-city wards with their display
// order in Sort. Text is UTF-8. The file is written beside the target and
// renamed over it, so a failed run never leaves half a database.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "web/byte_text.h"
#include "web/cp932.h"

namespace {

constexpr int kPrefectures = 47;

constexpr const char* kSchema = R"sql(
CREATE TABLE T00_AREA (
  AreaID   INTEGER PRIMARY KEY,
  AreaName TEXT NOT NULL,
  LgCode   TEXT NOT NULL,
  Kana     TEXT NOT NULL
);
CREATE TABLE T01_CITY (
  AreaID   INTEGER NOT NULL REFERENCES T00_AREA (AreaID),
  CityName TEXT NOT NULL,
  Sort     INTEGER NOT NULL,
  LgCode   TEXT NOT NULL,
  Kana     TEXT NOT NULL,
  Kind     TEXT NOT NULL CHECK (Kind IN ('municipality', 'ward')),
  PRIMARY KEY (AreaID, Sort)
);
)sql";

struct Table {
  std::string file;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lineNumbers;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

Table ReadTable(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file, "cannot be read");
  Table table{file, {}, {}, {}};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (table.header.empty()) {
      table.header = SplitTabs(line);
      continue;
    }
    auto fields = SplitTabs(line);
    if (fields.size() != table.header.size()) {
      Fail(file + ":" + std::to_string(number), "expected " + std::to_string(table.header.size()) +
                                                    " fields, found " +
                                                    std::to_string(fields.size()));
    }
    table.rows.push_back(std::move(fields));
    table.lineNumbers.push_back(number);
  }
  return table;
}

// Index of a column by its header name.
std::size_t Column(const Table& table, const std::string& name) {
  for (std::size_t i = 0; i < table.header.size(); ++i) {
    if (table.header[i] == name) return i;
  }
  Fail(table.file, "no column \"" + name + "\"");
}

std::string Where(const Table& table, std::size_t row) {
  return table.file + ":" + std::to_string(table.lineNumbers[row]);
}

int Number(const Table& table, std::size_t row, std::size_t column) {
  const int value = orvane::StrToIntDef(table.rows[row][column], -1);
  if (value < 1 || table.rows[row][column].find_first_not_of("0123456789") != std::string::npos) {
    Fail(Where(table, row), "\"" + table.rows[row][column] + "\" is not a positive number");
  }
  return value;
}

// Every name must survive the conversion to code page 932, the text of the
// program and of the service.
const std::string& Name(const Table& table, std::size_t row, std::size_t column) {
  const std::string& name = table.rows[row][column];
  if (name.empty()) Fail(Where(table, row), "empty name");
  if (!orvane::Utf8ToCp932(name).lossless) {
    Fail(Where(table, row), "\"" + name + "\" cannot be written in code page 932");
  }
  return name;
}

class Database {
 public:
  explicit Database(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      Fail(path.string(), db_ != nullptr ? sqlite3_errmsg(db_) : "cannot be created");
    }
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message != nullptr ? message : "failed";
      sqlite3_free(message);
      Fail("sqlite", text);
    }
  }

  // Runs one statement with the given values bound in order (numbers are
  // bound as integers, everything else as text).
  void Insert(const char* sql, const std::vector<std::pair<bool, std::string>>& values) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
      Fail("sqlite", sqlite3_errmsg(db_));
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      if (values[i].first) {
        sqlite3_bind_int(statement, index, orvane::StrToIntDef(values[i].second, 0));
      } else {
        sqlite3_bind_text(statement, index, values[i].second.c_str(), -1, SQLITE_TRANSIENT);
      }
    }
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) Fail("sqlite", sqlite3_errmsg(db_));
  }

 private:
  sqlite3* db_ = nullptr;
};

void Build(const Table& prefectures, const Table& cities, const std::filesystem::path& path) {
  const std::size_t pId = Column(prefectures, "prefecture");
  const std::size_t pName = Column(prefectures, "name");
  const std::size_t pCode = Column(prefectures, "lg_code");
  const std::size_t pKana = Column(prefectures, "kana");
  if (prefectures.rows.size() != kPrefectures) {
    Fail(prefectures.file,
         "expected 47 prefectures, found " + std::to_string(prefectures.rows.size()));
  }
  for (std::size_t row = 0; row < prefectures.rows.size(); ++row) {
    if (Number(prefectures, row, pId) != static_cast<int>(row) + 1) {
      Fail(Where(prefectures, row), "prefectures must be numbered 1 to 47 in order");
    }
    Name(prefectures, row, pName);
  }

  const std::size_t cId = Column(cities, "prefecture");
  const std::size_t cSort = Column(cities, "sort");
  const std::size_t cName = Column(cities, "name");
  const std::size_t cCode = Column(cities, "lg_code");
  const std::size_t cKana = Column(cities, "kana");
  const std::size_t cKind = Column(cities, "kind");
  std::set<std::pair<int, int>> seen;
  for (std::size_t row = 0; row < cities.rows.size(); ++row) {
    const int prefecture = Number(cities, row, cId);
    if (prefecture > kPrefectures) Fail(Where(cities, row), "no such prefecture");
    if (!seen.emplace(prefecture, Number(cities, row, cSort)).second) {
      Fail(Where(cities, row), "sort number used twice in one prefecture");
    }
    Name(cities, row, cName);
  }

  Database db(path);
  db.Exec(kSchema);
  db.Exec("BEGIN");
  for (const auto& r : prefectures.rows) {
    db.Insert("INSERT INTO T00_AREA (AreaID, AreaName, LgCode, Kana) VALUES (?, ?, ?, ?)",
              {{true, r[pId]}, {false, r[pName]}, {false, r[pCode]}, {false, r[pKana]}});
  }
  for (const auto& r : cities.rows) {
    db.Insert(
        "INSERT INTO T01_CITY (AreaID, CityName, Sort, LgCode, Kana, Kind) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {{true, r[cId]},
         {false, r[cName]},
         {true, r[cSort]},
         {false, r[cCode]},
         {false, r[cKana]},
         {false, r[cKind]}});
  }
  db.Exec("COMMIT");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s prefectures.tsv municipalities.tsv vux_data.db\n", argv[0]);
    return 2;
  }
  const std::filesystem::path target = argv[3];
  std::filesystem::path partial = target;
  partial += ".partial";
  try {
    std::filesystem::remove(partial);
    Build(ReadTable(argv[1]), ReadTable(argv[2]), partial);
    std::filesystem::rename(partial, target);
  } catch (const std::exception& e) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    std::fprintf(stderr, "make_area_db: %s\n", e.what());
    return 1;
  }
  return 0;
}
