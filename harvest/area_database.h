// The area database db/vux_data.db: the names of the 47 prefectures
// (T00_AREA) and the cities of each prefecture (T01_CITY), read only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace orvane {

// The query that lists the area names for an area mode: the prefectures
// for 0 (or -1, no mode chosen), the cities of prefecture n for n >= 1.
// The texts are fixed; only the prefecture number is put in, as a number.
std::string AreaListSql(int areaMode);

struct AreaNames {
  std::vector<std::string> names;  // Column "AreaName" of every row, UTF-8.
  std::string error;               // The database's message when the query failed.
  bool ok = false;
};

class AreaDatabase {
 public:
  // Nothing is opened yet: the file is opened, read only, by the first
  // query and stays open while the object lives.
  explicit AreaDatabase(std::filesystem::path path);
  ~AreaDatabase();
  AreaDatabase(const AreaDatabase&) = delete;
  AreaDatabase& operator=(const AreaDatabase&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Runs one SELECT and returns its "AreaName" column in row order. A
  // missing file, a damaged file, a missing table or column, or a result
  // without an "AreaName" column gives no names and the error text.
  AreaNames Query(std::string_view sql);

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };
  std::filesystem::path path_;
  std::unique_ptr<sqlite3, Close> db_;
};

}  // namespace orvane
