// A refresh's source of companies read before: an earlier harvest file,
// from the history or named by the user, indexed by each line's licence,
// office and category, with the fields the list showed for each line
// where the history kept them. The run asks it for each listed row; the
// copies it reads from go when it goes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "harvest/company_reuse.h"
#include "report/harvest_file.h"

namespace orvane {

class HarvestReuse : public CompanyReuse {
 public:
  // Indexes `csvFile`, read when its harvest ended at `readAt`, with the
  // listed fields of its lines in `listedFields` (empty: none kept). Null,
  // with the reason in `error`, when the file cannot be read.
  static std::unique_ptr<HarvestReuse> Open(const std::filesystem::path& csvFile,
                                            const std::filesystem::path& listedFields,
                                            std::chrono::system_clock::time_point readAt,
                                            std::string* error);

  std::optional<ReusedCompany> Find(const ResultRow& row, const std::string& officeColumn,
                                    const std::string& categoryColumn) override;
  bool ComparesListedFields() const override { return listed_; }
  long long Lines() const { return static_cast<long long>(entries_.size()); }

 private:
  // One line: what it is of, what the list showed for it, where it is.
  struct Entry {
    std::uint64_t key = 0;
    std::uint64_t listed = 0;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
  };

  HarvestReuse() = default;
  std::optional<CompanyRecord> LineAt(const Entry& entry);

  std::filesystem::path csvFile_;
  CsvEncoding encoding_ = CsvEncoding::Cp932;
  std::chrono::system_clock::time_point readAt_;
  std::vector<Entry> entries_;  // Sorted by key.
  bool listed_ = false;
};

// What a refresh reuses, and the copies it reads from.
struct ReuseSource {
  std::shared_ptr<HarvestReuse> reuse;  // Null: every company is read.
  // Why there is none, or what it can't compare (for the log and the
  // user; the front end's language).
  std::string note;
  std::vector<std::filesystem::path> copies;
  ReuseSource() = default;
  ReuseSource(ReuseSource&&) = default;
  ReuseSource& operator=(ReuseSource&&) = default;
  ~ReuseSource();
};

// The source of a refresh that reuses harvests at most `days` old: the
// user's `compareWith` file when given (its age is its last write), or the
// newest complete harvest of `identity` in the history at `historyFolder`.
ReuseSource PrepareReuse(const std::filesystem::path& historyFolder, const std::string& identity,
                         int days, const std::filesystem::path& compareWith,
                         std::chrono::system_clock::time_point now, bool japanese);

}  // namespace orvane
