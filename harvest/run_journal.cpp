/*
 * Keeps one run's journal in an SQLite database. Open checks the file, recovers a write-ahead log
 * for a read-only reader when needed, lays out the tables at kLayout in a new file and refuses any
 * other layout. The read and write methods run statements on the run, steps, page_rows and rows
 * tables and begin no transaction of their own, so a caller groups them between BeginTransaction
 * and Commit or Rollback. A failing write leaves the database's message in error_ through Exec or
 * Fail and returns false. A step's recorded place only moves forward: EndPage and PutRow change it
 * only when the new place is not behind the stored one.
 */
#include "harvest/run_journal.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "harvest/journal_statement.h"

namespace orvane {
namespace fs = std::filesystem;

namespace {

// The run table can hold one row at most, since its id is forced to 1, so Reset's insert after its
// deletes is what fills it. page_rows and rows share the key (step, page, row), which
// ListedFieldsOfLines joins on.
constexpr const char* kSchema = R"sql(
CREATE TABLE run(
  id INTEGER PRIMARY KEY CHECK (id = 1),
  csv BLOB, selection BLOB, host BLOB, encoding INTEGER, plan BLOB,
  csv_length INTEGER, csv_hash INTEGER, requests INTEGER, millis INTEGER);
CREATE TABLE steps(
  step INTEGER PRIMARY KEY, hits INTEGER, next_page INTEGER, next_row INTEGER,
  done INTEGER, note BLOB);
CREATE TABLE page_rows(
  step INTEGER, page INTEGER, row INTEGER, licence BLOB, office BLOB, listed BLOB,
  PRIMARY KEY (step, page, row));
CREATE TABLE rows(
  step INTEGER, page INTEGER, row INTEGER, licence BLOB, office BLOB, authority BLOB,
  outcome INTEGER, csv_length INTEGER, PRIMARY KEY (step, page, row));
CREATE TABLE details(licence BLOB PRIMARY KEY, record BLOB, form BLOB);
CREATE TABLE offices(licence BLOB, office BLOB, record BLOB, PRIMARY KEY (licence, office));
)sql";

// The layout of the tables. A journal of another layout is never read as
// this one nor changed: it belongs to another version of the program.
constexpr int kLayout = 3;

// FNV-1a over the absolute path: one journal per CSV file.
std::string PathKey(const std::string& path) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : path) {
    // Each byte is taken as unsigned char, so the key is the same whether char is signed or not;
    // the multiply wraps modulo 2^64.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  // Sixteen hex digits plus the terminating null need 17 bytes, so the key always has exactly 16
  // lowercase hex characters.
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Extended result codes keep the primary code in their low byte, so masking with 0xff compares
// only the primary code. Only a file that is not a usable database counts as Damaged; every other
// code, such as busy, permission or I/O, is a Fault.
RunJournal::OpenState StateOfError(int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
      return RunJournal::OpenState::Damaged;
    default:
      return RunJournal::OpenState::Fault;
  }
}

}  // namespace

fs::path JournalPathFor(const fs::path& folder, const fs::path& csvFile) {
  // The file as the system finds it: a link to it, or its path written
  // another way, has the same journal.
  std::error_code error;
  // When canonicalising fails, the absolute path is used, and when that fails too, the path as
  // given; each fallback still gives a key, so a journal path is always returned.
  fs::path resolved = fs::weakly_canonical(fs::absolute(csvFile, error), error);
  if (error) resolved = fs::absolute(csvFile, error);
  if (error) resolved = csvFile;
  // lexically_normal removes "." and ".." segments that weakly_canonical can leave in the part of
  // the path that does not exist yet, such as a CSV file not yet created.
  return folder / ("journal-" + PathKey(resolved.lexically_normal().string()) + ".sqlite");
}

RunJournal::Opening RunJournal::Open(const fs::path& file, Access access) {
  Opening opening;
  // ":memory:" is SQLite's name for a private in-memory database, which has no file to stat.
  const bool inMemory = file == ":memory:";
  const bool readOnly = access == Access::ReadOnly;
  if (!inMemory) {
    // A folder or a FIFO in the journal's place is no journal; a FIFO
    // would not even open without a writer.
    struct stat st {};
    // stat follows links, so a link to a regular file passes. ENOENT in read-write mode falls
    // through, and sqlite3_open_v2 creates the file.
    if (::stat(file.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        opening.error = std::strerror(errno);
        return opening;
      }
      // A read-only open never creates a file, so a missing journal is reported as Missing, not as
      // a fault.
      if (readOnly) {
        opening.state = OpenState::Missing;
        return opening;
      }
    } else if (!S_ISREG(st.st_mode)) {
      opening.state = OpenState::Damaged;
      opening.error = "not a regular file";
      return opening;
    }
  }
  sqlite3* db = nullptr;
  std::unique_ptr<RunJournal> journal;
  // Every failure after sqlite3_open_v2 goes through here. journal already owns db, even a handle
  // that failed to open, so returning without moving it out closes the connection in ~RunJournal.
  // sqlite3_open_v2 leaves db null only when it could not allocate a handle.
  const auto failed = [&](int code) {
    opening.state = StateOfError(code);
    opening.error = db ? sqlite3_errmsg(db) : "out of memory";
    return std::move(opening);
  };
  long long layout = -1;
  long long tables = -1;
  // A journal whose writer died needs its write-ahead log recovered before
  // it can be read, which a read-only connection cannot do: it is read
  // then through a connection that may recover the log and does nothing
  // else (query_only), which changes none of what the journal holds.
  for (int attempt = 0;; ++attempt) {
    // Attempt 0 of a read-only open uses SQLITE_OPEN_READONLY. Only when its reads fail with
    // SQLITE_READONLY, a log to recover, does attempt 1 reopen read-write, still without CREATE.
    const bool recovering = readOnly && attempt > 0;
    const int flags = (readOnly && !recovering ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      (readOnly ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    db = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    // reset closes the previous attempt's connection when it replaces it.
    journal.reset(new RunJournal(db));
    if (opened != SQLITE_OK) return failed(opened);
    if (!journal->Exec("PRAGMA busy_timeout = 5000") ||
        (recovering && !journal->Exec("PRAGMA query_only = 1"))) {
      return failed(sqlite3_errcode(db));
    }
    // Both reads touch the schema, so on a damaged file or an unrecovered log they are the first
    // statements to fail.
    Statement version(db, "PRAGMA user_version");
    Statement count(db, "SELECT COUNT(*) FROM sqlite_master");
    if (version.Step() == SQLITE_ROW && count.Step() == SQLITE_ROW) {
      layout = version.Int(0);
      tables = count.Int(0);
      break;
    }
    const int code = sqlite3_errcode(db);
    // Only a read-only first attempt failing with SQLITE_READONLY earns a second attempt; any
    // other error, or a failure while recovering, ends the open, so the loop runs at most twice.
    if (!readOnly || recovering || (code & 0xff) != SQLITE_READONLY) return failed(code);
  }
  // user_version 0 with an empty sqlite_master means a new or empty database: read-only reports
  // Missing, read-write lays out the tables.
  if (layout == 0 && tables == 0) {
    if (readOnly) {
      opening.state = OpenState::Missing;
      return opening;
    }
    // The schema and user_version go in one IMMEDIATE transaction, so an interrupted first open
    // leaves an empty file that the next open lays out again, never tables without their layout
    // number.
    const std::string set = "PRAGMA user_version = " + std::to_string(kLayout);
    // Each transaction reaches the disk before the call returns.
    if (!journal->Exec("PRAGMA journal_mode = WAL") ||
        !journal->Exec("PRAGMA synchronous = FULL") || !journal->Exec("BEGIN IMMEDIATE") ||
        !journal->Exec(kSchema) || !journal->Exec(set.c_str()) || !journal->Exec("COMMIT")) {
      return failed(sqlite3_errcode(db));
    }
  } else if (layout != kLayout) {
    // Any other non-zero layout ends here, and so does a layout-0 file that already holds tables.
    // Neither file is changed.
    opening.state = OpenState::OtherLayout;
    opening.error = "a journal of another version (layout " + std::to_string(layout) + ")";
    return opening;
  } else if (!readOnly && !journal->Exec("PRAGMA synchronous = FULL")) {
    return failed(sqlite3_errcode(db));
  }
  // The journal grows with the run, and its pages are read back seldom: a
  // small page cache keeps the run's memory the same whatever its size.
  // (Set once the journal is known readable: the pragma reads its schema.)
  if (!readOnly && !journal->Exec("PRAGMA cache_size = -256")) {
    return failed(sqlite3_errcode(db));
  }
  opening.state = OpenState::Opened;
  opening.journal = std::move(journal);
  return opening;
}

RunJournal::RunJournal(sqlite3* db) : db_(db) {}

RunJournal::~RunJournal() { sqlite3_close(db_); }

// sqlite3_exec runs each statement of a multi-statement text in turn and stops at the first
// failure, which kSchema and Reset's deletes rely on. Its own message is preferred and must be
// released with sqlite3_free.
bool RunJournal::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error_ = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

// Used as the right side of `Run() || Fail()`: it records the connection's latest message and
// passes the failure on as false.
bool RunJournal::Fail() {
  error_ = sqlite3_errmsg(db_);
  return false;
}

// IMMEDIATE takes the write lock at once, so another writer makes this wait up to busy_timeout
// here, not fail halfway through a transaction.
bool RunJournal::BeginTransaction() { return Exec("BEGIN IMMEDIATE"); }

// A COMMIT that fails can leave the transaction open, so it is rolled back here, which returns the
// connection to autocommit for the next transaction.
bool RunJournal::Commit() {
  if (Exec("COMMIT")) return true;
  Rollback();
  return false;
}

void RunJournal::Rollback() {
  // A failed COMMIT may have rolled back already; the first cause stays.
  if (sqlite3_get_autocommit(db_) != 0) return;
  // A failing ROLLBACK would overwrite error_ through Exec; saving and restoring the message keeps
  // the cause of the failed transaction.
  const std::string cause = error_;
  Exec("ROLLBACK");
  error_ = cause;
}

// Inside a caller's transaction, the deletes and the insert land together. The new mark starts at
// length -1, which CsvMark reads as no header yet, and the cost counters start at zero.
bool RunJournal::Reset(const RunIdentity& identity) {
  if (!Exec("DELETE FROM run; DELETE FROM steps; DELETE FROM page_rows; DELETE FROM rows; "
            "DELETE FROM details; DELETE FROM offices;")) {
    return false;
  }
  Statement insert(db_,
                   "INSERT INTO run(id, csv, selection, host, encoding, plan, csv_length, "
                   "csv_hash, requests, millis) VALUES (1, ?, ?, ?, ?, ?, -1, 0, 0, 0)");
  return insert.Bind(1, identity.csvFile)
             .Bind(2, identity.selection)
             .Bind(3, identity.host)
             .Bind(4, identity.encoding)
             .Bind(5, identity.plan)
             .Run() ||
         Fail();
}

// Nothing comes back when the run row is missing, as in a journal laid out but never Reset.
std::optional<RunIdentity> RunJournal::Identity() {
  Statement select(db_, "SELECT csv, selection, host, encoding, plan FROM run WHERE id = 1");
  if (select.Step() != SQLITE_ROW) return std::nullopt;
  RunIdentity identity;
  identity.csvFile = select.Text(0);
  identity.selection = select.Text(1);
  identity.host = select.Text(2);
  identity.encoding = static_cast<int>(select.Int(3));
  identity.plan = select.Text(4);
  return identity;
}

CsvMark RunJournal::Mark() {
  Statement select(db_, "SELECT csv_length, csv_hash FROM run WHERE id = 1");
  CsvMark mark;
  // With no run row, the default mark (length -1, hash 0) comes back.
  if (select.Step() != SQLITE_ROW) return mark;
  mark.length = select.Int(0);
  // SQLite integers are signed 64-bit, so the hash is stored bit for bit through bit_cast. A hash
  // above 2^63-1 is negative in the table and becomes the same unsigned value again here; SetMark
  // does the reverse.
  mark.hash = std::bit_cast<unsigned long long>(select.Int(1));
  return mark;
}

bool RunJournal::SetMark(const CsvMark& mark) {
  Statement update(db_, "UPDATE run SET csv_length = ?, csv_hash = ? WHERE id = 1");
  return update.Bind(1, mark.length).Bind(2, std::bit_cast<long long>(mark.hash)).Run() || Fail();
}

bool RunJournal::AddCost(long long requests, long long millis) {
  // A zero cost skips the update, leaving the run row untouched.
  if (requests == 0 && millis == 0) return true;
  Statement update(db_, "UPDATE run SET requests = requests + ?, millis = millis + ? WHERE id = 1");
  return update.Bind(1, requests).Bind(2, millis).Run() || Fail();
}

namespace {

// The correlated subquery counts a step's recorded rows of any outcome; Step and Steps read it as
// rowsDone.
constexpr const char* kStepColumns =
    "SELECT step, hits, next_page, next_row, done, note, "
    "(SELECT COUNT(*) FROM rows WHERE rows.step = steps.step) FROM steps";

}  // namespace

StepState RunJournal::Step(int step) {
  const std::string sql = std::string(kStepColumns) + " WHERE step = ?";
  Statement select(db_, sql.c_str());
  select.Bind(1, step);
  StepState state;
  state.step = step;
  // A step with no row returns started false, with nextPage 1 and nextRow 0, the place where a
  // fresh search begins.
  if (select.Step() != SQLITE_ROW) return state;
  state.started = true;
  state.hits = static_cast<int>(select.Int(1));
  state.nextPage = static_cast<int>(select.Int(2));
  state.nextRow = static_cast<int>(select.Int(3));
  state.done = select.Int(4) != 0;
  state.note = select.Text(5);
  state.rowsDone = static_cast<int>(select.Int(6));
  return state;
}

std::vector<StepState> RunJournal::Steps() {
  const std::string sql = std::string(kStepColumns) + " ORDER BY step";
  Statement select(db_, sql.c_str());
  std::vector<StepState> steps;
  while (select.Step() == SQLITE_ROW) {
    StepState state;
    // Stored values are clamped into int, not wrapped, so a number beyond int's range reads as
    // INT32_MIN or INT32_MAX.
    state.step = static_cast<int>(std::clamp<long long>(select.Int(0), INT32_MIN, INT32_MAX));
    state.started = true;
    state.hits = static_cast<int>(std::clamp<long long>(select.Int(1), INT32_MIN, INT32_MAX));
    state.nextPage = static_cast<int>(std::clamp<long long>(select.Int(2), INT32_MIN, INT32_MAX));
    state.nextRow = static_cast<int>(std::clamp<long long>(select.Int(3), INT32_MIN, INT32_MAX));
    state.done = select.Int(4) != 0;
    state.note = select.Text(5);
    state.rowsDone = static_cast<int>(select.Int(6));
    steps.push_back(std::move(state));
  }
  return steps;
}

// REPLACE restarts a step that had begun: new hit count, back to page 1 row 0, done and note
// cleared. Its rows and page_rows records stay.
bool RunJournal::StartStep(int step, int hits) {
  Statement insert(db_,
                   "INSERT OR REPLACE INTO steps(step, hits, next_page, next_row, done, note) "
                   "VALUES (?, ?, 1, 0, 0, '')");
  return insert.Bind(1, step).Bind(2, hits).Run() || Fail();
}

// The guard next_page <= page keeps the place from moving back. Ending page 3 with next_page 3
// gives page 4, row 0; ending page 3 when page 5 is next changes nothing.
bool RunJournal::EndPage(int step, int page) {
  Statement update(
      db_, "UPDATE steps SET next_page = ?, next_row = 0 WHERE step = ? AND next_page <= ?");
  return update.Bind(1, page + 1).Bind(2, step).Bind(3, page).Run() || Fail();
}

bool RunJournal::EndStep(int step, const std::string& note) {
  Statement update(db_, "UPDATE steps SET done = 1, note = ? WHERE step = ?");
  if (!(update.Bind(1, note).Bind(2, step).Run() || Fail())) return false;
  // sqlite3_changes counts the rows of the UPDATE just run, and zero means the step has no row
  // yet.
  if (sqlite3_changes(db_) > 0) return true;
  // A step without a first page of its own (a count check that got none).
  Statement insert(db_,
                   "INSERT INTO steps(step, hits, next_page, next_row, done, note) "
                   "VALUES (?, 0, 1, 0, 1, ?)");
  return insert.Bind(1, step).Bind(2, note).Run() || Fail();
}

// Deleting the page first makes a page read again replace its earlier rows completely, even when
// it now holds fewer. Rows are numbered from 0 by their index in the vector.
bool RunJournal::PutPageRows(int step, int page, const std::vector<ListedRow>& rows) {
  Statement clear(db_, "DELETE FROM page_rows WHERE step = ? AND page = ?");
  if (!(clear.Bind(1, step).Bind(2, page).Run() || Fail())) return false;
  Statement insert(db_,
                   "INSERT INTO page_rows(step, page, row, licence, office, listed) "
                   "VALUES (?, ?, ?, ?, ?, ?)");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The statement must be reset before it runs again; all six parameters are bound again each
    // time.
    sqlite3_reset(insert.stmt);
    if (!(insert.Bind(1, step)
              .Bind(2, page)
              .Bind(3, static_cast<long long>(i))
              .Bind(4, rows[i].licenceNo)
              .Bind(5, rows[i].officeName)
              .Bind(6, rows[i].listed)
              .Run() ||
          Fail())) {
      return false;
    }
  }
  return true;
}

std::vector<ListedRow> RunJournal::PageRows(int step, int page) {
  Statement select(db_,
                   "SELECT licence, office, listed FROM page_rows WHERE step = ? AND page = ? "
                   "ORDER BY row");
  select.Bind(1, step).Bind(2, page);
  std::vector<ListedRow> rows;
  while (select.Step() == SQLITE_ROW) {
    rows.push_back({select.Text(0), select.Text(1), select.Text(2)});
  }
  return rows;
}

// Only a written row keeps the file length after its line; other outcomes store -1. The place
// moves to (page, row+1) only when the stored place is not past this row: with page 2 row 4 next,
// putting page 2 row 4 moves it to row 5, while putting page 2 row 1 again leaves it.
bool RunJournal::PutRow(const RowPlace& place, RowOutcome outcome, long long csvLength) {
  Statement row(db_,
                "INSERT OR REPLACE INTO rows(step, page, row, licence, office, authority, outcome, "
                "csv_length) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  Statement step(db_,
                 "UPDATE steps SET next_page = ?, next_row = ? WHERE step = ? AND "
                 "(next_page < ? OR (next_page = ? AND next_row <= ?))");
  return (row.Bind(1, place.step)
              .Bind(2, place.page)
              .Bind(3, place.row)
              .Bind(4, place.licenceNo)
              .Bind(5, place.officeName)
              .Bind(6, place.authority)
              .Bind(7, static_cast<int>(outcome))
              .Bind(8, outcome == RowOutcome::Written ? csvLength : -1)
              .Run() ||
          Fail()) &&
         (step.Bind(1, place.page)
              .Bind(2, place.row + 1)
              .Bind(3, place.step)
              .Bind(4, place.page)
              .Bind(5, place.page)
              .Bind(6, place.row)
              .Run() ||
          Fail());
}

std::vector<RowPlace> RunJournal::LeftOutRows() {
  std::vector<RowPlace> rows;
  Statement select(db_,
                   "SELECT step, page, row, licence, office, authority FROM rows WHERE outcome = ? "
                   "ORDER BY step, page, row");
  select.Bind(1, static_cast<int>(RowOutcome::LeftOut));
  while (select.Step() == SQLITE_ROW) {
    RowPlace place;
    place.step = static_cast<int>(select.Int(0));
    place.page = static_cast<int>(select.Int(1));
    place.row = static_cast<int>(select.Int(2));
    place.licenceNo = select.Text(3);
    place.officeName = select.Text(4);
    place.authority = select.Text(5);
    rows.push_back(std::move(place));
  }
  return rows;
}

std::vector<std::string> RunJournal::ListedFieldsOfLines() {
  Statement select(db_,
                   "SELECT COALESCE(p.listed, X'') FROM rows r LEFT JOIN page_rows p "
                   "ON p.step = r.step AND p.page = r.page AND p.row = r.row "
                   "WHERE r.outcome = ? ORDER BY r.csv_length");
  select.Bind(1, static_cast<int>(RowOutcome::Written));
  std::vector<std::string> fields;
  while (select.Step() == SQLITE_ROW) fields.push_back(select.Text(0));
  return fields;
}

std::vector<RecordedRow> RunJournal::Rows() {
  std::vector<RecordedRow> rows;
  // Outcome stays a plain number here, so a value outside RowOutcome reaches the checks as it was
  // stored.
  Statement select(db_, "SELECT step, page, row, outcome, csv_length FROM rows");
  const auto narrow = [](long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
  };
  while (select.Step() == SQLITE_ROW) {
    rows.push_back({narrow(select.Int(0)), narrow(select.Int(1)), narrow(select.Int(2)),
                    narrow(select.Int(3)), select.Int(4)});
  }
  return rows;
}

JournalTotals RunJournal::Totals() {
  JournalTotals totals;
  // ?1 is bound once and used by both counts. Companies counts distinct licence numbers, so a
  // company written from two offices counts once.
  Statement select(
      db_,
      "SELECT (SELECT COUNT(*) FROM rows WHERE outcome = ?1), "
      "(SELECT COUNT(DISTINCT licence) FROM rows WHERE outcome = ?1), "
      "(SELECT COALESCE(SUM(hits), 0) FROM steps), "
      "(SELECT requests FROM run WHERE id = 1), (SELECT millis FROM run WHERE id = 1)");
  select.Bind(1, static_cast<int>(RowOutcome::Written));
  if (select.Step() != SQLITE_ROW) return totals;
  totals.lines = static_cast<int>(select.Int(0));
  totals.companies = static_cast<int>(select.Int(1));
  totals.hits = select.Int(2);
  totals.requests = select.Int(3);
  totals.millis = select.Int(4);
  return totals;
}

bool RemoveJournal(const fs::path& file, std::string* error) {
  bool removed = true;
  // Each file is tried even after one fails, and only the first failure's message is kept. A file
  // that is not there is no failure, since fs::remove reports no error for it.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::error_code failed;
    fs::remove(fs::path(file.string() + suffix), failed);
    if (failed && removed) {
      removed = false;
      if (error) *error = file.string() + suffix + ": " + failed.message();
    }
  }
  return removed;
}

}  // namespace orvane
