#include "harvest_comparison.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <string_view>

namespace orvane {
namespace {

constexpr std::size_t kLicence = 0;
constexpr std::size_t kCategory = 1;
constexpr std::size_t kArea = 2;
constexpr std::size_t kName = 5;
constexpr std::size_t kOffice = 9;
constexpr std::array<std::size_t, 4> kIdentityColumns{kLicence, kOffice, kCategory, kArea};

constexpr std::uint32_t kNoCompany = std::numeric_limits<std::uint32_t>::max();

bool IsIdentityColumn(std::size_t column) {
  return std::find(kIdentityColumns.begin(), kIdentityColumns.end(), column) !=
         kIdentityColumns.end();
}

std::uint64_t Mix(std::uint64_t hash, std::string_view field) {
  const std::uint64_t h = std::hash<std::string_view>{}(field);
  return hash ^ (h + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2));
}

std::uint64_t IdentityHash(const HarvestFields& fields) {
  std::uint64_t hash = 0;
  for (const auto column : kIdentityColumns) hash = Mix(hash, fields[column]);
  return hash;
}

std::uint64_t ValuesHash(const HarvestFields& fields) {
  std::uint64_t hash = 0x84222325CBF29CE4ull;
  for (const auto& field : fields) hash = Mix(hash, field);
  return hash;
}

bool SameIdentity(const HarvestFields& a, const HarvestFields& b) {
  for (const auto column : kIdentityColumns) {
    if (a[column] != b[column]) return false;
  }
  return true;
}

// One line of the older file in the index; no text, so that the index
// keeps its size whatever the lines hold.
struct OlderLine {
  std::uint64_t identity = 0;
  std::uint64_t values = 0;
  std::uint64_t offset = 0;
  std::uint32_t number = 0;
  std::uint32_t company = 0;  // In State::companies.
};

// A newer line without an unchanged older twin, resolved once the whole
// newer file has been seen.
struct Pending {
  HarvestComparison::LineRef ref;
  std::uint64_t identity = 0;
  std::uint32_t company = kNoCompany;
  // The older line it would pair with as things stood when it was read,
  // and the classes of their differences: mostly the pair it ends in, so
  // that neither line needs reading again to pair them.
  std::uint32_t guess = kNoCompany;
  std::uint8_t classes = 0;
};

// The classes of the differences between two lines, one bit each.
std::uint8_t ClassesOf(const HarvestFields& before, const HarvestFields& after) {
  std::uint8_t classes = 0;
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (before[c] == after[c]) continue;
    classes |= static_cast<std::uint8_t>(
        1u << static_cast<unsigned>(ClassifyChange(c, before[c], after[c])));
  }
  return classes;
}

enum CompanyFlag : std::uint8_t { kInNewer = 1, kDiffers = 2 };

}  // namespace

struct HarvestComparison::State {
  HarvestFileReader older;
  HarvestFileReader newer;
  // By identity, then by place in the file. Deques grow without the
  // moment of twice the size that a vector has when it moves.
  std::deque<OlderLine> index;
  std::vector<bool> matched;           // Parallel to index.
  std::vector<std::string> companies;  // The older file's licence numbers, sorted.
  std::vector<std::uint8_t> companyFlags;
  // What differs, by place in the newer file or in the index.
  std::deque<LineRef> added;
  std::vector<std::uint32_t> gone;
  struct Changed {
    LineRef newer;
    std::uint32_t older = 0;
  };
  std::deque<Changed> changed;

  LineRef Older(std::uint32_t at) const {
    const OlderLine& o = index[at];
    return {o.offset, o.values, o.number};
  }

  std::uint32_t CompanyOf(const std::string& licence) const {
    const auto it = std::lower_bound(companies.begin(), companies.end(), licence);
    if (it == companies.end() || *it != licence) return kNoCompany;
    return static_cast<std::uint32_t>(it - companies.begin());
  }

  // The entries of `identity` in the index.
  std::pair<std::size_t, std::size_t> Candidates(std::uint64_t identity) const {
    const auto [first, last] =
        std::equal_range(index.begin(), index.end(), identity, IdentityOrder{});
    return {static_cast<std::size_t>(first - index.begin()),
            static_cast<std::size_t>(last - index.begin())};
  }

  struct IdentityOrder {
    bool operator()(const OlderLine& a, std::uint64_t b) const { return a.identity < b; }
    bool operator()(std::uint64_t a, const OlderLine& b) const { return a < b.identity; }
  };
};

HarvestComparison::HarvestComparison() : state_(std::make_unique<State>()) {}
HarvestComparison::~HarvestComparison() = default;

CsvEncoding HarvestComparison::NewerEncoding() const { return state_->newer.Encoding(); }

bool HarvestComparison::Fail(const HarvestFileReader& reader) {
  error_ = reader.Error();
  return false;
}

bool HarvestComparison::Reread(HarvestFileReader& reader, const LineRef& ref, HarvestLine& line) {
  if (!reader.ReadAt(ref.offset, ref.number, line)) return Fail(reader);
  if (ValuesHash(line.fields) != ref.values) {
    error_ = {reader.Path(), HarvestFileFault::Changed, ref.number, 0, {}};
    return false;
  }
  return true;
}

bool HarvestComparison::Run(const std::filesystem::path& olderPath,
                            const std::filesystem::path& newerPath) {
  state_ = std::make_unique<State>();
  State& s = *state_;
  summary_ = {};
  if (!s.older.Open(olderPath)) return Fail(s.older);
  if (!s.newer.Open(newerPath)) return Fail(s.newer);

  // The older file into the index, and its licence numbers.
  HarvestLine line;
  std::deque<std::string> licences;  // Per line until the companies are known.
  while (s.older.Next(line)) {
    s.index.push_back({IdentityHash(line.fields), ValuesHash(line.fields), line.offset,
                       static_cast<std::uint32_t>(line.number), 0});
    licences.push_back(line.fields[kLicence]);
  }
  if (s.older.Failed()) return Fail(s.older);
  // The distinct licence numbers in order, each line told its own.
  std::vector<std::uint32_t> order(licences.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&licences](std::uint32_t a, std::uint32_t b) { return licences[a] < licences[b]; });
  std::size_t distinct = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    distinct += k == 0 || licences[order[k]] != licences[order[k - 1]];
  }
  s.companies.reserve(distinct);
  for (const std::uint32_t i : order) {
    if (s.companies.empty() || s.companies.back() != licences[i]) {
      s.companies.push_back(std::move(licences[i]));
    }
    s.index[i].company = static_cast<std::uint32_t>(s.companies.size() - 1);
  }
  order = {};
  licences = {};
  s.companyFlags.assign(s.companies.size(), 0);
  std::stable_sort(s.index.begin(), s.index.end(),
                   [](const OlderLine& a, const OlderLine& b) { return a.identity < b.identity; });
  s.matched.assign(s.index.size(), false);

  // The newer file against it: a line with an unchanged twin is settled at
  // once, any other waits until every twin has been found.
  HarvestLine older;
  std::deque<Pending> pending;
  std::deque<std::string> newCompanies;
  while (s.newer.Next(line)) {
    const std::uint64_t identity = IdentityHash(line.fields);
    const std::uint64_t values = ValuesHash(line.fields);
    const std::uint32_t company = s.CompanyOf(line.fields[kLicence]);
    if (company == kNoCompany) {
      if (newCompanies.empty() || newCompanies.back() != line.fields[kLicence]) {
        newCompanies.push_back(line.fields[kLicence]);
      }
    } else {
      s.companyFlags[company] |= kInNewer;
    }
    const auto [first, last] = s.Candidates(identity);
    std::size_t twin = last;
    for (std::size_t i = first; i < last && twin == last; ++i) {
      if (!s.matched[i] && s.index[i].values == values) twin = i;
    }
    if (twin != last) {
      s.matched[twin] = true;
      ++summary_.unchanged.lines;
      continue;
    }
    Pending p{{line.offset, values, line.number}, identity, company};
    for (std::size_t i = first; i < last; ++i) {
      if (s.matched[i]) continue;
      if (!Reread(s.older, s.Older(static_cast<std::uint32_t>(i)), older)) return false;
      if (SameIdentity(line.fields, older.fields)) {
        p.guess = static_cast<std::uint32_t>(i);
        p.classes = ClassesOf(older.fields, line.fields);
      }
      break;
    }
    pending.push_back(p);
  }
  if (s.newer.Failed()) return Fail(s.newer);

  // The rest, in file order, with the first older line of the same
  // identity left over; unless that is the guess, both are read again.
  for (const Pending& p : pending) {
    const auto [first, last] = s.Candidates(p.identity);
    std::size_t pair = last;
    std::uint8_t classes = p.classes;
    bool newerRead = false;
    for (std::size_t i = first; i < last && pair == last; ++i) {
      if (s.matched[i]) continue;
      if (i == p.guess) {
        pair = i;
        break;
      }
      if (!newerRead && !Reread(s.newer, p.ref, line)) return false;
      newerRead = true;
      if (!Reread(s.older, s.Older(static_cast<std::uint32_t>(i)), older)) return false;
      if (!SameIdentity(line.fields, older.fields)) continue;  // Only the hashes met.
      pair = i;
      classes = ClassesOf(older.fields, line.fields);
    }
    if (pair != last) {
      s.matched[pair] = true;
      s.changed.push_back({p.ref, static_cast<std::uint32_t>(pair)});
      for (std::size_t k = 0; k < kChangeClassCount; ++k) {
        summary_.linesByClass[k] += (classes >> k) & 1u;
      }
    } else {
      s.added.push_back(p.ref);
    }
    if (p.company != kNoCompany) s.companyFlags[p.company] |= kDiffers;
  }
  pending = {};

  for (std::size_t i = 0; i < s.index.size(); ++i) {
    if (s.matched[i]) continue;
    s.gone.push_back(static_cast<std::uint32_t>(i));
    s.companyFlags[s.index[i].company] |= kDiffers;
  }
  std::sort(s.gone.begin(), s.gone.end(), [&s](std::uint32_t a, std::uint32_t b) {
    return s.index[a].offset < s.index[b].offset;
  });

  summary_.added.lines = static_cast<long long>(s.added.size());
  summary_.gone.lines = static_cast<long long>(s.gone.size());
  summary_.changed.lines = static_cast<long long>(s.changed.size());
  std::sort(newCompanies.begin(), newCompanies.end());
  summary_.added.companies =
      std::unique(newCompanies.begin(), newCompanies.end()) - newCompanies.begin();
  for (const std::uint8_t flags : s.companyFlags) {
    if (!(flags & kInNewer)) {
      ++summary_.gone.companies;
    } else if (flags & kDiffers) {
      ++summary_.changed.companies;
    } else {
      ++summary_.unchanged.companies;
    }
  }
  return true;
}

bool HarvestComparison::ForEachRow(const std::function<bool(const ChangeRow&)>& visit) {
  State& s = *state_;
  ChangeRow row;
  HarvestLine line;
  HarvestLine older;
  const auto identify = [&row](ChangeKind kind, const HarvestLine& from) {
    row.kind = kind;
    row.change.reset();
    row.line = from.number;
    row.licence = from.fields[kLicence];
    row.name = from.fields[kName];
    row.office = from.fields[kOffice];
    row.category = from.fields[kCategory];
    row.area = from.fields[kArea];
    row.column.clear();
    row.before.clear();
    row.after.clear();
  };
  for (const LineRef& ref : s.added) {
    if (!Reread(s.newer, ref, line)) return false;
    identify(ChangeKind::Added, line);
    if (!visit(row)) return false;
  }
  for (const std::uint32_t at : s.gone) {
    if (!Reread(s.older, s.Older(at), older)) return false;
    identify(ChangeKind::Gone, older);
    if (!visit(row)) return false;
  }
  for (const auto& [newerRef, olderAt] : s.changed) {
    if (!Reread(s.newer, newerRef, line) || !Reread(s.older, s.Older(olderAt), older)) {
      return false;
    }
    identify(ChangeKind::Changed, line);
    for (std::size_t c = 0; c < kColumnCount; ++c) {
      if (IsIdentityColumn(c) || older.fields[c] == line.fields[c]) continue;
      row.change = ClassifyChange(c, older.fields[c], line.fields[c]);
      row.column = ColumnNames()[c];
      row.before = older.fields[c];
      row.after = line.fields[c];
      if (!visit(row)) return false;
    }
  }
  return true;
}

}  // namespace orvane
