// What a run learnt of each company, kept in its journal so that a later
// row of the company, in this part of the run or a later one, reads no page
// again.
#include <cstdint>
#include <cstring>

#include "harvest/journal_statement.h"
#include "harvest/run_journal.h"

namespace orvane {
namespace {

// A record as its columns, each after its length.
std::string PackRecord(const CompanyRecord& record) {
  // Each column is written as a four-byte length in the machine's byte order, then its bytes:
  // columns "ab" and "" pack to 4 + 2 + 4 = 10 bytes.
  std::string packed;
  for (const auto& column : record) {
    const auto size = static_cast<std::uint32_t>(column.size());
    packed.append(reinterpret_cast<const char*>(&size), sizeof size);
    packed += column;
  }
  return packed;
}

// Fills as many columns as a fresh record has. A length running past the end, too few bytes, or
// bytes left over all give nullopt.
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

}  // namespace

std::optional<RunJournal::LearntDetail> RunJournal::Detail(const std::string& licenceNo) {
  Statement select(db_, "SELECT record, form FROM details WHERE licence = ?");
  select.Bind(1, licenceNo);
  // No row and a row that fails to unpack both give nullopt, and this method cannot tell them
  // apart.
  if (select.Step() != SQLITE_ROW) return std::nullopt;
  auto record = UnpackRecord(select.Text(0));
  if (!record) return std::nullopt;
  return LearntDetail{std::move(*record), select.Text(1)};
}

bool RunJournal::PutDetail(const std::string& licenceNo, const LearntDetail& detail) {
  // A second put for the same licence replaces the first. When the insert does not finish, the
  // result is what Fail() returns.
  Statement insert(db_, "INSERT OR REPLACE INTO details(licence, record, form) VALUES (?, ?, ?)");
  return insert.Bind(1, licenceNo)
             .Bind(2, PackRecord(detail.record))
             .Bind(3, detail.officeForm)
             .Run() ||
         Fail();
}

std::optional<CompanyRecord> RunJournal::Office(const std::string& licenceNo,
                                                const std::string& officeName) {
  // Keyed by licence and office name together, so one company can hold a record for each office.
  Statement select(db_, "SELECT record FROM offices WHERE licence = ? AND office = ?");
  select.Bind(1, licenceNo).Bind(2, officeName);
  if (select.Step() != SQLITE_ROW) return std::nullopt;
  return UnpackRecord(select.Text(0));
}

bool RunJournal::PutOffice(const std::string& licenceNo, const std::string& officeName,
                           const CompanyRecord& record) {
  // The same replace rule as PutDetail, applied per licence and office.
  Statement insert(db_, "INSERT OR REPLACE INTO offices(licence, office, record) VALUES (?, ?, ?)");
  return insert.Bind(1, licenceNo).Bind(2, officeName).Bind(3, PackRecord(record)).Run() || Fail();
}

}  // namespace orvane
