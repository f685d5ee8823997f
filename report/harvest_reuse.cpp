/*
 * Indexes an earlier harvest CSV so that a refresh can take a company's line from it instead of
 * reading that company again. Open reads every line once and keeps only a hash of its licence,
 * office and category, a hash of the matching listed-fields line, and where the line lies in the
 * file; the entries are then sorted by key. Find looks up a row's key and rereads only the
 * candidate lines, by offset, checking their fields. PrepareReuse picks the file, either the
 * user's or a copy extracted from the history beside its entries, and ReuseSource removes those
 * copies when it is destroyed.
 */
#include "report/harvest_reuse.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>

#include "harvest/company_record.h"
#include "report/harvest_history.h"
#include "report/quoted_line.h"
#include "web/cp932.h"

namespace orvane {
namespace fs = std::filesystem;

namespace {

// Copies of the history's entry beside its entries, named with the process
// id so that a copy left by a program that died can be told.
constexpr std::string_view kCopyPrefix = ".reuse-";

// Hashes bytes by xor-ing each unsigned byte into the value and then multiplying. Passing an
// earlier result as `hash` continues that hash, which is how KeyOf chains several fields into one
// value.
std::uint64_t Hash(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Hashes licence, a separator byte, office, the separator again, then category, in that order. The
// separator gives the pair "ab","c" a different key from "a","bc".
std::uint64_t KeyOf(std::string_view licence, std::string_view office, std::string_view category) {
  return Hash(category, Hash("\x1f", Hash(office, Hash("\x1f", Hash(licence)))));
}

// The counter keeps each copy made by one process distinct, so a CSV and its listed fields get
// names like .reuse-4242-1.csv and .reuse-4242-2.listed. The leading dot stops the history's
// listing from taking them for entries.
fs::path CopyPath(const fs::path& folder, std::string_view ending) {
  static std::atomic<unsigned> counter{0};
  return folder / (std::string(kCopyPrefix) + std::to_string(::getpid()) + "-" +
                   std::to_string(++counter) + std::string(ending));
}

// Removes a copy only when the process id read after the prefix names no running process, that is,
// kill with signal 0 fails with ESRCH. Copies of programs still running stay, and so do names
// whose id does not parse to a positive number.
void RemoveDeadCopies(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& file : fs::directory_iterator(folder, error)) {
    const std::string name = file.path().filename().string();
    if (!name.starts_with(kCopyPrefix)) continue;
    const long pid = std::strtol(name.c_str() + kCopyPrefix.size(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      fs::remove(file.path(), error);
    }
  }
}

// Reads exactly `length` bytes at `offset`. A failed open or a short read gives nothing, so a file
// that shrank after it was indexed cannot yield part of a line.
std::optional<std::string> ReadBytes(const fs::path& file, std::uint64_t offset,
                                     std::uint32_t length) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes(length, '\0');
  const ssize_t n = ::pread(fd, bytes.data(), length, static_cast<off_t>(offset));
  ::close(fd);
  if (n != static_cast<ssize_t>(length)) return std::nullopt;
  return bytes;
}

}  // namespace

std::unique_ptr<HarvestReuse> HarvestReuse::Open(const fs::path& csvFile,
                                                 const fs::path& listedFields,
                                                 std::chrono::system_clock::time_point readAt,
                                                 std::string* error) {
  // Nothing is indexed when the file cannot be opened; the reader supplies its own failure text.
  HarvestFileReader reader;
  if (!reader.Open(csvFile)) {
    if (error) *error = reader.ErrorText(MessageLanguage::English);
    return nullptr;
  }
  std::unique_ptr<HarvestReuse> reuse(new HarvestReuse());
  reuse->csvFile_ = csvFile;
  reuse->encoding_ = reader.Encoding();
  reuse->readAt_ = readAt;
  std::ifstream listed;
  if (!listedFields.empty()) listed.open(listedFields, std::ios::binary);
  reuse->listed_ = listed.is_open();
  HarvestLine line;
  std::string listedLine;
  while (reader.Next(line)) {
    Entry entry;
    // The key in code page 932, as the run's rows give it.
    entry.key = KeyOf(line.fields[0], Utf8ToCp932(line.fields[kOfficeColumn]).text,
                      Utf8ToCp932(line.fields[1]).text);
    entry.offset = line.offset;
    entry.length = line.length;
    // The listed-fields file holds one line per CSV line, in the same order, so the Nth line read
    // here belongs to the Nth harvest line.
    if (reuse->listed_) {
      if (!std::getline(listed, listedLine)) {
        reuse->listed_ = false;  // Not one per line: none can be trusted.
      } else {
        entry.listed = Hash(listedLine);
      }
    }
    reuse->entries_.push_back(entry);
  }
  if (reader.Failed()) {
    if (error) *error = reader.ErrorText(MessageLanguage::English);
    return nullptr;
  }
  // A line left over also means the two files do not match line for line, so listed fields are
  // compared for no line at all.
  if (reuse->listed_ && std::getline(listed, listedLine)) reuse->listed_ = false;
  // The sort is stable, so lines that share a key stay in file order and Find tries the earlier
  // one first.
  std::stable_sort(reuse->entries_.begin(), reuse->entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return reuse;
}

// Rereads one indexed line and splits it into a record. A failed read, or a line that does not
// split into kColumnCount quoted fields without fault, gives nothing.
std::optional<CompanyRecord> HarvestReuse::LineAt(const Entry& entry) {
  auto bytes = ReadBytes(csvFile_, entry.offset, entry.length);
  if (!bytes) return std::nullopt;
  while (!bytes->empty() && (bytes->back() == '\n' || bytes->back() == '\r')) bytes->pop_back();
  // The run's records are code page 932: a UTF-8 file's line is turned
  // whole, before it is split.
  std::string line = encoding_ == CsvEncoding::Utf8Bom ? Utf8ToCp932(*bytes).text : *bytes;
  std::array<QuotedField, kColumnCount> fields;
  if (SplitQuotedLine(line, fields).fault != QuotedLineFault::None) return std::nullopt;
  CompanyRecord record;
  for (std::size_t i = 0; i < kColumnCount; ++i) fields[i].CopyTo(record[i]);
  return record;
}

std::optional<ReusedCompany> HarvestReuse::Find(const ResultRow& row,
                                                const std::string& officeColumn,
                                                const std::string& categoryColumn) {
  const std::uint64_t key = KeyOf(row.licenceNo, officeColumn, categoryColumn);
  const std::uint64_t listed = Hash(ListedFieldsOf(row));
  // lower_bound finds the first entry with the key, and every entry with that key is tried in
  // turn. When listed fields are compared, a line whose list fields hashed differently is passed
  // over, so a company whose list entry changed is not reused.
  auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, std::uint64_t k) { return e.key < k; });
  for (; at != entries_.end() && at->key == key; ++at) {
    if (listed_ && at->listed != listed) continue;
    auto record = LineAt(*at);
    // The key is a hash: the line itself must be of this row.
    if (!record || (*record)[0] != row.licenceNo || (*record)[kOfficeColumn] != officeColumn ||
        (*record)[1] != categoryColumn) {
      continue;
    }
    // The record carries the time its harvest ended, not the time of this lookup.
    return ReusedCompany{std::move(*record), readAt_};
  }
  return std::nullopt;
}

ReuseSource::~ReuseSource() {
  // The index is released before the copies it reads from are removed. Failures to remove a copy
  // are ignored.
  reuse.reset();
  std::error_code ignored;
  for (const fs::path& copy : copies) fs::remove(copy, ignored);
}

ReuseSource PrepareReuse(const fs::path& historyFolder, const std::string& identity, int days,
                         const fs::path& compareWith, std::chrono::system_clock::time_point now,
                         bool japanese) {
  ReuseSource source;
  const auto say = [japanese](const std::string& en, const std::string& ja) {
    return japanese ? ja : en;
  };
  // Zero or fewer days means no reuse and no note.
  if (days <= 0) return source;
  std::string error;
  if (!compareWith.empty()) {
    struct stat st {};
    // A compare file that cannot be stat'ed gives no source and no note. Its age is its last write
    // time: with days 30, a file written 31 days before `now` is refused.
    if (::stat(compareWith.c_str(), &st) != 0) return source;
    const auto written = std::chrono::system_clock::from_time_t(st.st_mtime);
    if (now - written > std::chrono::days(days)) {
      source.note = say("the file to compare with is older than the days to reuse",
                        "比較するファイルが再利用する日数より古いため、再利用しません");
      return source;
    }
    source.reuse = HarvestReuse::Open(compareWith, {}, written, &error);
  } else {
    const HarvestHistory history(historyFolder);
    const auto entry = history.NewestWithin(identity, std::chrono::days(days), now);
    if (!entry) {
      source.note =
          say("no harvest of this selection in the last " + std::to_string(days) + " days to reuse",
              "再利用できる " + std::to_string(days) + "日以内の同じ選択の取得がありません");
      return source;
    }
    RemoveDeadCopies(historyFolder);
    const fs::path csv = CopyPath(historyFolder, ".csv");
    // Each copy is recorded before it is written, so the destructor removes it whatever the
    // extraction leaves behind.
    source.copies.push_back(csv);
    error = history.ExtractCsv(*entry, csv);
    fs::path listed;
    if (error.empty() && entry->hasListFields) {
      listed = CopyPath(historyFolder, ".listed");
      source.copies.push_back(listed);
      // Failing to extract the listed fields is not fatal. The path is cleared, Open indexes
      // without them, and the note below says so.
      if (!history.ExtractListFields(*entry, listed).empty()) listed.clear();
    }
    if (error.empty()) source.reuse = HarvestReuse::Open(csv, listed, entry->finishedAt, &error);
  }
  // Covers every failure after a source was chosen, with the error text from either extraction or
  // Open.
  if (!source.reuse) {
    source.note = say("the earlier harvest cannot be reused: " + error,
                      "前回の取得を再利用できません：" + error);
  } else if (!source.reuse->ComparesListedFields()) {
    source.note =
        say("the earlier harvest kept no listed fields: companies are reused by "
            "licence, office and age only",
            "前回の取得に一覧の項目がないため、許可番号・営業所・日数だけで再利用します");
  }
  return source;
}

}  // namespace orvane
