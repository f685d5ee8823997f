#include "area_database.h"

#include <sqlite3.h>

#include <utility>

#include "web/byte_text.h"

namespace orvane {
namespace {

constexpr std::string_view kPrefectureSql = "SELECT AreaName FROM T00_AREA ORDER BY AreaID";
constexpr std::string_view kCitySql = "SELECT CityName As AreaName FROM T01_CITY WHERE AreaID = ";
constexpr std::string_view kCityOrder = " ORDER BY Sort";

// How long a query waits while the build rewrites the file.
constexpr int kBusyTimeoutMs = 2000;

AreaNames Failure(std::string message) {
  AreaNames result;
  result.error = std::move(message);
  return result;
}

}  // namespace

std::string AreaListSql(int areaMode) {
  if (areaMode > 0) return std::string(kCitySql) + IntToStr(areaMode) + std::string(kCityOrder);
  return std::string(kPrefectureSql);
}

void AreaDatabase::Close::operator()(sqlite3* db) const { sqlite3_close(db); }

AreaDatabase::AreaDatabase(std::filesystem::path path) : path_(std::move(path)) {}

AreaDatabase::~AreaDatabase() = default;

AreaNames AreaDatabase::Query(std::string_view sql) {
  if (!db_) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, Close> opened(db);
    if (rc != SQLITE_OK) {
      return Failure(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    db_ = std::move(opened);
  }

  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
      SQLITE_OK) {
    return Failure(sqlite3_errmsg(db_.get()));
  }
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, &sqlite3_finalize);
  if (!statement) return Failure("no SQL statement");

  // Fields are looked up by name without regard to case, as a recordset does.
  int column = -1;
  for (int i = 0; i < sqlite3_column_count(raw) && column < 0; ++i) {
    const char* name = sqlite3_column_name(raw, i);
    if (name != nullptr && SameText(name, "AreaName")) column = i;
  }
  if (column < 0) return Failure("no such column: AreaName");

  AreaNames result;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
    result.names.emplace_back(text != nullptr ? text : "");
  }
  if (rc != SQLITE_DONE) return Failure(sqlite3_errmsg(db_.get()));
  result.ok = true;
  return result;
}

}  // namespace orvane
