#include "harvest/run_journal.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace orvane {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS run(
  id INTEGER PRIMARY KEY CHECK (id = 1),
  csv BLOB, selection BLOB, host BLOB, encoding INTEGER, plan BLOB,
  csv_length INTEGER, csv_hash INTEGER, requests INTEGER, millis INTEGER);
CREATE TABLE IF NOT EXISTS steps(
  step INTEGER PRIMARY KEY, hits INTEGER, next_page INTEGER, next_row INTEGER,
  done INTEGER, note BLOB);
CREATE TABLE IF NOT EXISTS rows(
  step INTEGER, page INTEGER, row INTEGER, licence BLOB, office BLOB, authority BLOB,
  outcome INTEGER, csv_length INTEGER, PRIMARY KEY (step, page, row));
CREATE TABLE IF NOT EXISTS details(licence BLOB PRIMARY KEY, record BLOB, form BLOB);
CREATE TABLE IF NOT EXISTS offices(
  licence BLOB, office BLOB, record BLOB, PRIMARY KEY (licence, office));
)sql";

// The layout of the tables; a journal of another layout is started anew.
constexpr int kLayout = 1;
constexpr const char* kDropAll =
    "DROP TABLE IF EXISTS run; DROP TABLE IF EXISTS steps; DROP TABLE IF EXISTS rows; "
    "DROP TABLE IF EXISTS details; DROP TABLE IF EXISTS offices;";

// A record as its columns, each after its length.
std::string PackRecord(const CompanyRecord& record) {
  std::string packed;
  for (const auto& column : record) {
    const auto size = static_cast<std::uint32_t>(column.size());
    packed.append(reinterpret_cast<const char*>(&size), sizeof size);
    packed += column;
  }
  return packed;
}

std::optional<CompanyRecord> UnpackRecord(std::string_view packed) {
  CompanyRecord record;
  for (auto& column : record) {
    std::uint32_t size = 0;
    if (packed.size() < sizeof size) return std::nullopt;
    std::memcpy(&size, packed.data(), sizeof size);
    packed.remove_prefix(sizeof size);
    if (packed.size() < size) return std::nullopt;
    column.assign(packed.substr(0, size));
    packed.remove_prefix(size);
  }
  if (!packed.empty()) return std::nullopt;
  return record;
}

// FNV-1a over the absolute path: one journal per CSV file.
std::string PathKey(const std::string& path) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

// One prepared statement, finalised when it goes.
struct RunJournal::Statement {
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt != nullptr; }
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

fs::path JournalPathFor(const fs::path& folder, const fs::path& csvFile) {
  // The file as the system finds it: a link to it, or its path written
  // another way, has the same journal.
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::absolute(csvFile, error), error);
  if (error) resolved = fs::absolute(csvFile, error);
  if (error) resolved = csvFile;
  return folder / ("journal-" + PathKey(resolved.lexically_normal().string()) + ".sqlite");
}

std::unique_ptr<RunJournal> RunJournal::Open(const fs::path& file, std::string* error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<RunJournal> journal(new RunJournal(db));
  // Each transaction reaches the disk before the call returns.
  if (!journal->Exec("PRAGMA busy_timeout = 5000") || !journal->Exec("PRAGMA journal_mode = WAL") ||
      !journal->Exec("PRAGMA synchronous = FULL") || !journal->UseLayout() ||
      !journal->Exec(kSchema)) {
    if (error) *error = journal->Error();
    return nullptr;
  }
  return journal;
}

RunJournal::RunJournal(sqlite3* db) : db_(db) {}

bool RunJournal::UseLayout() {
  long long layout = -1;
  {
    Statement version(db_, "PRAGMA user_version");
    if (version.Step() != SQLITE_ROW) return Fail();
    layout = version.Int(0);
  }
  if (layout == kLayout) return true;
  const std::string set = "PRAGMA user_version = " + std::to_string(kLayout);
  return Exec(kDropAll) && Exec(set.c_str());
}

RunJournal::~RunJournal() { sqlite3_close(db_); }

bool RunJournal::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error_ = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

bool RunJournal::Fail() {
  error_ = sqlite3_errmsg(db_);
  return false;
}

void RunJournal::Rollback() {
  // A failed COMMIT may have rolled back already; the first cause stays.
  if (sqlite3_get_autocommit(db_) != 0) return;
  const std::string cause = error_;
  Exec("ROLLBACK");
  error_ = cause;
}

bool RunJournal::Begin(const RunIdentity& identity) {
  if (!Exec("BEGIN IMMEDIATE")) return false;
  bool ok = Exec(
      "DELETE FROM run; DELETE FROM steps; DELETE FROM rows; DELETE FROM details; "
      "DELETE FROM offices;");
  if (ok) {
    Statement insert(db_,
                     "INSERT INTO run(id, csv, selection, host, encoding, plan, csv_length, "
                     "csv_hash, requests, millis) VALUES (1, ?, ?, ?, ?, ?, -1, 0, 0, 0)");
    ok = insert.Bind(1, identity.csvFile)
             .Bind(2, identity.selection)
             .Bind(3, identity.host)
             .Bind(4, identity.encoding)
             .Bind(5, identity.plan)
             .Run() ||
         Fail();
  }
  if (ok && Exec("COMMIT")) return true;
  Rollback();
  return false;
}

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
  if (select.Step() != SQLITE_ROW) return mark;
  mark.length = select.Int(0);
  mark.hash = std::bit_cast<unsigned long long>(select.Int(1));
  return mark;
}

bool RunJournal::SetMark(const CsvMark& mark) {
  Statement update(db_,
                   "UPDATE run SET csv_length = ?, csv_hash = ?, requests = requests + ?, "
                   "millis = millis + ? WHERE id = 1");
  if (!update.Bind(1, mark.length)
           .Bind(2, std::bit_cast<long long>(mark.hash))
           .Bind(3, unsavedRequests_)
           .Bind(4, unsavedMillis_)
           .Run()) {
    return Fail();
  }
  // Counted once the transaction holding it is committed; a rolled-back one
  // leaves it to the next.
  if (sqlite3_get_autocommit(db_) != 0) {
    unsavedRequests_ = 0;
    unsavedMillis_ = 0;
  }
  return true;
}

StepState RunJournal::Step(int step) {
  StepState state;
  Statement select(db_,
                   "SELECT hits, next_page, next_row, done, note, "
                   "(SELECT COUNT(*) FROM rows WHERE rows.step = steps.step) "
                   "FROM steps WHERE step = ?");
  select.Bind(1, step);
  if (select.Step() != SQLITE_ROW) return state;
  state.started = true;
  state.hits = static_cast<int>(select.Int(0));
  state.nextPage = static_cast<int>(select.Int(1));
  state.nextRow = static_cast<int>(select.Int(2));
  state.done = select.Int(3) != 0;
  state.note = select.Text(4);
  state.rowsDone = static_cast<int>(select.Int(5));
  return state;
}

bool RunJournal::StartStep(int step, int hits) {
  Statement insert(db_,
                   "INSERT OR REPLACE INTO steps(step, hits, next_page, next_row, done, note) "
                   "VALUES (?, ?, 1, 0, 0, '')");
  return insert.Bind(1, step).Bind(2, hits).Run() || Fail();
}

bool RunJournal::RecordRow(const RowPlace& place, RowOutcome outcome, const CsvMark& mark) {
  if (!Exec("BEGIN IMMEDIATE")) return false;
  Statement row(db_,
                "INSERT OR REPLACE INTO rows(step, page, row, licence, office, authority, outcome, "
                "csv_length) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  Statement step(db_,
                 "UPDATE steps SET next_page = ?, next_row = ? WHERE step = ? AND "
                 "(next_page < ? OR (next_page = ? AND next_row <= ?))");
  bool ok = row.Bind(1, place.step)
                .Bind(2, place.page)
                .Bind(3, place.row)
                .Bind(4, place.licenceNo)
                .Bind(5, place.officeName)
                .Bind(6, place.authority)
                .Bind(7, static_cast<int>(outcome))
                .Bind(8, outcome == RowOutcome::Written ? mark.length : -1)
                .Run() ||
            Fail();
  ok = ok && (step.Bind(1, place.page)
                  .Bind(2, place.row + 1)
                  .Bind(3, place.step)
                  .Bind(4, place.page)
                  .Bind(5, place.page)
                  .Bind(6, place.row)
                  .Run() ||
              Fail());
  ok = ok && SetMark(mark);
  if (ok && Exec("COMMIT")) {
    unsavedRequests_ = 0;
    unsavedMillis_ = 0;
    return true;
  }
  Rollback();
  return false;
}

bool RunJournal::EndPage(int step, int page) {
  Statement update(
      db_, "UPDATE steps SET next_page = ?, next_row = 0 WHERE step = ? AND next_page <= ?");
  return update.Bind(1, page + 1).Bind(2, step).Bind(3, page).Run() || Fail();
}

bool RunJournal::EndStep(int step, const std::string& note) {
  Statement update(db_, "UPDATE steps SET done = 1, note = ? WHERE step = ?");
  if (!(update.Bind(1, note).Bind(2, step).Run() || Fail())) return false;
  if (sqlite3_changes(db_) > 0) return true;
  // A step without a first page of its own (a count check that got none).
  Statement insert(db_,
                   "INSERT INTO steps(step, hits, next_page, next_row, done, note) "
                   "VALUES (?, 0, 1, 0, 1, ?)");
  return insert.Bind(1, step).Bind(2, note).Run() || Fail();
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

JournalTotals RunJournal::Totals() {
  JournalTotals totals;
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
  totals.seconds = (select.Int(4) + unsavedMillis_) / 1000;
  totals.requests += unsavedRequests_;
  return totals;
}

void RunJournal::AddCost(long long requests, std::chrono::milliseconds time) {
  unsavedRequests_ += requests;
  unsavedMillis_ += time.count();
}

bool RunJournal::SaveCost() { return SetMark(Mark()); }

std::optional<RunJournal::LearntDetail> RunJournal::Detail(const std::string& licenceNo) {
  Statement select(db_, "SELECT record, form FROM details WHERE licence = ?");
  select.Bind(1, licenceNo);
  if (select.Step() != SQLITE_ROW) return std::nullopt;
  auto record = UnpackRecord(select.Text(0));
  if (!record) return std::nullopt;
  return LearntDetail{std::move(*record), select.Text(1)};
}

bool RunJournal::PutDetail(const std::string& licenceNo, const LearntDetail& detail) {
  Statement insert(db_, "INSERT OR REPLACE INTO details(licence, record, form) VALUES (?, ?, ?)");
  return insert.Bind(1, licenceNo)
             .Bind(2, PackRecord(detail.record))
             .Bind(3, detail.officeForm)
             .Run() ||
         Fail();
}

std::optional<CompanyRecord> RunJournal::Office(const std::string& licenceNo,
                                                const std::string& officeName) {
  Statement select(db_, "SELECT record FROM offices WHERE licence = ? AND office = ?");
  select.Bind(1, licenceNo).Bind(2, officeName);
  if (select.Step() != SQLITE_ROW) return std::nullopt;
  return UnpackRecord(select.Text(0));
}

bool RunJournal::PutOffice(const std::string& licenceNo, const std::string& officeName,
                           const CompanyRecord& record) {
  Statement insert(db_, "INSERT OR REPLACE INTO offices(licence, office, record) VALUES (?, ?, ?)");
  return insert.Bind(1, licenceNo).Bind(2, officeName).Bind(3, PackRecord(record)).Run() || Fail();
}

std::optional<UnfinishedRun> ReadUnfinishedRun(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  auto journal = RunJournal::Open(file, nullptr);
  if (!journal) return std::nullopt;
  auto identity = journal->Identity();
  const CsvMark mark = journal->Mark();
  if (!identity || mark.length < 0) return std::nullopt;
  UnfinishedRun run;
  run.identity = std::move(*identity);
  run.mark = mark;
  run.lines = journal->Totals().lines;
  return run;
}

void RemoveJournal(const fs::path& file) {
  std::error_code error;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::remove(fs::path(file.string() + suffix), error);
  }
}

}  // namespace orvane
