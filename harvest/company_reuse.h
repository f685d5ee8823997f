// A refresh's source of companies read before: the company reader asks it,
// for each listed row, whether an earlier harvest's line can stand for the
// company's pages, and never learns where that line came from.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "harvest/company_record.h"
#include "harvest/page_scan.h"

namespace orvane {

// The most days a refresh may reuse: a year-old record is too stale to
// stand in for a fresh read.
inline constexpr int kMaxReuseDays = 365;

struct ReusedCompany {
  // The line's columns as the earlier harvest wrote them (code page 932);
  // the run takes the company's and the office's columns from it.
  CompanyRecord record;
  // When that harvest read the company's pages.
  std::chrono::system_clock::time_point readAt;
};

class CompanyReuse {
 public:
  virtual ~CompanyReuse() = default;
  // The earlier line of `row` when it may stand for the pages today: the
  // same licence and office, listed under `categoryColumn` (the category
  // as the file writes it) then, with the same listed fields as the row
  // shows now where the earlier harvest kept them. Nothing when the pages
  // must be read.
  virtual std::optional<ReusedCompany> Find(const ResultRow& row, const std::string& officeColumn,
                                            const std::string& categoryColumn) = 0;
  // Whether the earlier harvest kept its listed fields; without them only
  // the licence, the office and the age are compared.
  virtual bool ComparesListedFields() const = 0;
};

}  // namespace orvane
