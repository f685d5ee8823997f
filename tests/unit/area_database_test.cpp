/*
 * Tests three things. AreaListSql must return one of two fixed query texts. AreaDatabase::Query
 * must give names in the query's order, or an SQLite message and no names when it fails. The
 * database the build makes must match the data tables. The fixture gives each test process its own
 * temporary folder, and MakeDatabase fills a small database there, so only the built-database test
 * depends on files outside the test.
 */
#include "harvest/area_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(AreaListSql, IsOneOfTheTwoFixedTexts) {
  struct Row {
    int mode;
    std::string sql;
  };
  // Modes 0 and -1 both give the prefecture query; a positive mode is written into the city
  // query's WHERE clause as AreaID, with cities ordered by Sort.
  const Row rows[] = {
      {0, "SELECT AreaName FROM T00_AREA ORDER BY AreaID"},
      {-1, "SELECT AreaName FROM T00_AREA ORDER BY AreaID"},
      {1, "SELECT CityName As AreaName FROM T01_CITY WHERE AreaID = 1 ORDER BY Sort"},
      {13, "SELECT CityName As AreaName FROM T01_CITY WHERE AreaID = 13 ORDER BY Sort"},
      {48, "SELECT CityName As AreaName FROM T01_CITY WHERE AreaID = 48 ORDER BY Sort"},
  };
  for (const auto& row : rows) EXPECT_EQ(AreaListSql(row.mode), row.sql) << row.mode;
}

class AreaDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes running at the same time apart;
    // remove_all first clears anything an earlier process with the same id left.
    dir_ = fs::path(::testing::TempDir()) / ("orvane_area_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A small database; rows go in out of order so that only ORDER BY can
  // put them right.
  fs::path MakeDatabase() {
    const fs::path path = dir_ / "vux_data.db";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The city with a NULL name has Sort 2, between 千代田区 (1) and 港区 (3), so prefecture 13 expects
    // an empty name in the middle of its list.
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE T00_AREA (AreaID INTEGER, AreaName TEXT);"
                           "CREATE TABLE T01_CITY (AreaID INTEGER, CityName TEXT, Sort INTEGER);"
                           "INSERT INTO T00_AREA VALUES (2, '青森県'), (1, '北海道');"
                           "INSERT INTO T01_CITY VALUES (13, '港区', 3), (13, '千代田区', 1),"
                           "  (13, NULL, 2), (1, '札幌市', 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return path;
  }

  fs::path dir_;
};

TEST_F(AreaDatabaseTest, ListsTheNamesInTheOrderOfTheQuery) {
  AreaDatabase db(MakeDatabase());
  struct Row {
    int mode;
    Names names;
  };
  const Row rows[] = {
      {0, {"北海道", "青森県"}},
      {13, {"千代田区", "", "港区"}},  // A missing name reads as empty text.
      {1, {"札幌市"}},
      {47, {}},  // A prefecture without cities lists nothing, without error.
  };
  for (const auto& row : rows) {
    const AreaNames result = db.Query(AreaListSql(row.mode));
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.names, row.names) << row.mode;
  }
}

TEST_F(AreaDatabaseTest, FailuresGiveTheDatabaseMessageAndNoNames) {
  const fs::path good = MakeDatabase();
  const fs::path damaged = dir_ / "damaged.db";
  // 4096 bytes of 'x' carry no SQLite header, so SQLite reports the file as not a database rather
  // than failing to open it.
  std::ofstream(damaged, std::ios::binary) << std::string(4096, 'x');
  const fs::path missing = dir_ / "missing.db";
  struct Row {
    fs::path path;
    std::string sql;
    std::string error;
  };
  // The CityName query fails on the column AreaName, so Query reads its result by that name. The
  // INSERT fails because Query opens the file read only, and empty SQL has no statement to run.
  const Row rows[] = {
      {missing, AreaListSql(0), "unable to open database file"},
      {damaged, AreaListSql(0), "file is not a database"},
      {good, "SELECT AreaName FROM T02_NONE", "no such table: T02_NONE"},
      {good, "SELECT CityName FROM T01_CITY", "no such column: AreaName"},
      {good, "INSERT INTO T00_AREA VALUES (3, 'x') RETURNING AreaName",
       "attempt to write a readonly database"},
      {good, "", "no SQL statement"},
  };
  for (const auto& row : rows) {
    AreaDatabase db(row.path);
    const AreaNames result = db.Query(row.sql);
    EXPECT_FALSE(result.ok) << row.sql;
    EXPECT_TRUE(result.names.empty());
    EXPECT_EQ(result.error, row.error) << row.sql;
  }
  EXPECT_FALSE(fs::exists(missing));  // Opening read only creates nothing.
  // After the refused INSERT the good database still lists exactly its two prefectures.
  EXPECT_EQ(AreaDatabase(good).Query(AreaListSql(0)).names.size(), 2u);
}

// The fields of each line of a table in data/, header left out.
std::vector<Names> ReadTable(const std::string& path) {
  // The first getline drops the header. Each later line splits at every tab, and the text after
  // the last tab is one more field, so an empty trailing field is kept.
  std::vector<Names> rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    Names fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != line.npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

// The database the build makes holds exactly the rows of data/*.tsv.
TEST(BuiltAreaDatabase, HoldsThePrefecturesAndCitiesOfTheDataTables) {
  Names prefectures;
  for (const auto& row : ReadTable(ORVANE_DATA_DIR "/prefectures.tsv")) {
    prefectures.push_back(row.at(1));
  }
  // Keyed by prefecture number (column 0), then Sort (column 1). std::map iterates in key order,
  // so city names come out sorted however the file orders them.
  std::map<int, std::map<int, std::string>> bySort;
  for (const auto& row : ReadTable(ORVANE_DATA_DIR "/municipalities.tsv")) {
    bySort[std::stoi(row.at(0))][std::stoi(row.at(1))] = row.at(2);
  }
  std::map<int, Names> cities;  // By prefecture, in sort order.
  for (const auto& [prefecture, names] : bySort) {
    for (const auto& [sort, name] : names) cities[prefecture].push_back(name);
  }

  AreaDatabase db(fs::path(ORVANE_DB_DIR) / "vux_data.db");
  const AreaNames all = db.Query(AreaListSql(0));
  ASSERT_TRUE(all.ok) << all.error;
  ASSERT_EQ(all.names.size(), 47u);
  EXPECT_EQ(all.names, prefectures);
  // Index 12 is the thirteenth row, AreaID 13 in the ORDER BY AreaID list.
  EXPECT_EQ(all.names[12], "東京都");
  for (int n = 1; n <= 47; ++n) {
    const AreaNames result = db.Query(AreaListSql(n));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.names, cities[n]) << "prefecture " << n;
  }
  EXPECT_EQ(db.Query(AreaListSql(13)).names.front(), "千代田区");
}

}  // namespace
}  // namespace orvane
