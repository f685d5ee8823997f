// A data set as it would be a month later: some companies new, some gone,
// some with changed values, all drawn from a seed of the mutation's own, so
// that a test can compare two harvests and know every difference.
//
// With n = PERCENT % of the base companies (rounded, at least 1 when
// PERCENT > 0), four disjoint groups:
// - new:    n companies made as the generator makes them, with licence
//           numbers the base set does not hold;
// - gone:   n base companies left out;
// - list:   n base companies with one change the result list shows: the
//           representative, the street of one office, the name, or a
//           licence renewal (the year in the licence text and the validity);
// - detail: n base companies with one change only the company's pages show:
//           the capital, the head office's telephone, or a trade added to
//           the company's permit row (of a kind the licence text already
//           names, so the licence text stays).
// Every other company is left exactly as it was. When the base set is too
// small for three groups of n, the later groups get fewer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "standin/dataset.h"

namespace orvane::standin {

inline constexpr double kMaxMutationPercent = 30;

enum class ChangeKind { New, Gone, List, Detail };

// One changed value. `field` is the field's name in the data set file
// (NAME, NAME_KANA, REPRESENTATIVE, REPRESENTATIVE_KANA, LICENCE_TEXT,
// VALIDITY, CAPITAL, PERMITS); an office's field is written with the
// office's name before it: "主たる営業所/TELEPHONE", "大阪支店/STREET". A new
// company is one change of NAME from "", a company gone one of NAME to "".
// A renamed company changes NAME and NAME_KANA, a new representative
// REPRESENTATIVE and REPRESENTATIVE_KANA, a renewal LICENCE_TEXT and
// VALIDITY: each is a change of its own, of the company's group.
struct DatasetChange {
  std::string licenseNo;
  ChangeKind kind = ChangeKind::List;
  std::string field;
  std::string oldValue;  // As the data set file writes it.
  std::string newValue;
  bool operator==(const DatasetChange&) const = default;
};

struct MutatedDataset {
  Dataset dataset;
  std::vector<DatasetChange> changes;  // In licence-number order.
};

// `percent` from 0 to kMaxMutationPercent, fractions allowed; 0 changes
// nothing. The same base, seed and percent give the same result.
MutatedDataset MutateDataset(const Dataset& base, std::uint64_t seed, double percent);

// "new", "gone", "list" or "detail".
std::string_view ChangeKindName(ChangeKind kind);

// One line per change: licence, kind, field, old value, new value,
// separated by tabs, in UTF-8.
std::string WriteChangesText(const std::vector<DatasetChange>& changes);

}  // namespace orvane::standin
