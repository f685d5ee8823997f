// One prepared statement of the run journal, finalised when it goes; for
// the journal's own source files.
#pragma once

#include <sqlite3.h>

#include <string>

#include "harvest/run_journal.h"

namespace orvane {

// One prepared statement, finalised when it goes.
struct RunJournal::Statement {
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int at, long long value) {
    sqlite3_bind_int64(stmt, at, value);
    return *this;
  }
  Statement& Bind(int at, const std::string& value) {
    sqlite3_bind_blob(stmt, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or a fault.
  int Step() { return stmt ? sqlite3_step(stmt) : SQLITE_ERROR; }
  bool Run() { return Step() == SQLITE_DONE; }
  long long Int(int column) const { return sqlite3_column_int64(stmt, column); }
  std::string Text(int column) const {
    const void* bytes = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
                 : std::string();
  }

  sqlite3_stmt* stmt = nullptr;
};

}  // namespace orvane
