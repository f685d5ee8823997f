#include "standin/mutation.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "standin/company_maker.h"
#include "standin/dataset_file.h"

namespace orvane::standin {
namespace {

// Keeps the mutation's draws apart from a data set generated from the same
// number.
constexpr std::uint64_t kGroupSalt = 0x6D7574617465ULL;
constexpr std::uint64_t kValueSalt = 0x4D6F6E7468ULL;
// Draws of a new value that may meet the old one again before giving up.
constexpr int kDrawTries = 100;
// The telephone number of the decoy row; a real one never takes it.
constexpr std::string_view kDecoyTelephone = "099-999-9999";

enum class Group { Same, Gone, List, Detail };

std::size_t GroupSize(std::size_t companies, double percent) {
  if (percent <= 0) return 0;
  const auto n =
      static_cast<std::size_t>(std::llround(static_cast<double>(companies) * percent / 100));
  return std::max<std::size_t>(n, 1);
}

// The year in a licence text "…許可（般－６）第…号", written in full-width
// digits: where its digits start and end, and its value.
struct LicenceYear {
  std::size_t begin = 0;
  std::size_t end = 0;
  int value = 0;
};

std::optional<LicenceYear> FindLicenceYear(const std::string& text) {
  const std::size_t open = text.find("（");
  const std::size_t dash = open == std::string::npos ? open : text.find("－", open);
  const std::size_t close = dash == std::string::npos ? dash : text.find("）", dash);
  if (close == std::string::npos) return std::nullopt;
  LicenceYear year{dash + std::string_view("－").size(), close, 0};
  // Full-width digits are EF BC 90 to EF BC 99.
  if (year.end == year.begin || (year.end - year.begin) % 3 != 0) return std::nullopt;
  for (std::size_t at = year.begin; at < year.end; at += 3) {
    const auto last = static_cast<unsigned char>(text[at + 2]);
    if (text.compare(at, 2, "\xEF\xBC") != 0 || last < 0x90 || last > 0x99) return std::nullopt;
    year.value = year.value * 10 + (last - 0x90);
  }
  return year;
}

// Trades a permit may be added to: none held yet, and not the last trade
// when the permit row must stay without it.
std::vector<std::size_t> OpenTrades(const Company& c) {
  std::vector<std::size_t> open;
  const std::size_t usable = c.shortPermitRow ? c.permits.size() - 1 : c.permits.size();
  for (std::size_t t = 0; t < usable; ++t) {
    if (c.permits[t] == Permit::None) open.push_back(t);
  }
  return open;
}

class Mutator {
 public:
  explicit Mutator(std::uint64_t seed) : maker_(seed ^ kValueSalt) {}

  void ChangeListed(Company& c) {
    enum { Representative, Address, Name, Renewal, Kinds };
    int kind = maker_.Source().Below(Kinds);
    if (kind == Renewal && !FindLicenceYear(c.licenseText)) kind = Representative;
    switch (kind) {
      case Representative: {
        Company drawn = c;
        for (int i = 0; i < kDrawTries && drawn.representative == c.representative; ++i) {
          maker_.NameRepresentative(drawn);
        }
        Set(c, ChangeKind::List, "REPRESENTATIVE", c.representative, drawn.representative);
        Set(c, ChangeKind::List, "REPRESENTATIVE_KANA", c.representativeKana,
            drawn.representativeKana);
        break;
      }
      case Address: {
        Office& office = c.offices[static_cast<std::size_t>(
            maker_.Source().Below(static_cast<int>(c.offices.size())))];
        std::string street = office.street;
        for (int i = 0; i < kDrawTries && street == office.street; ++i) street = maker_.Street();
        Set(c, ChangeKind::List, office.name + "/STREET", office.street, street);
        break;
      }
      case Name: {
        Company drawn = c;
        for (int i = 0; i < kDrawTries && drawn.name == c.name; ++i) {
          maker_.NameCompany(drawn, c.legalForm == "法人");
        }
        Set(c, ChangeKind::List, "NAME", c.name, drawn.name);
        Set(c, ChangeKind::List, "NAME_KANA", c.nameKana, drawn.nameKana);
        break;
      }
      default: {
        // A renewal grants the licence anew: a later year in the licence
        // text and a validity that starts then.
        const LicenceYear year = *FindLicenceYear(c.licenseText);
        std::string text = c.licenseText;
        text.replace(year.begin, year.end - year.begin,
                     FullWidthDigits(std::to_string(year.value + 1)));
        const int month = maker_.Source().Between(1, 12);
        const int day = maker_.Source().Between(2, 28);
        Set(c, ChangeKind::List, "LICENCE_TEXT", c.licenseText, text);
        Set(c, ChangeKind::List, "VALIDITY", c.validity, ValidityText(year.value + 1, month, day));
        break;
      }
    }
  }

  void ChangeDetail(Company& c) {
    enum { Capital, Telephone, Trade, Kinds };
    int kind = maker_.Source().Below(Kinds);
    const std::vector<std::size_t> open = OpenTrades(c);
    if (kind == Capital && c.capital.empty()) kind = Telephone;  // A sole proprietor.
    if (kind == Trade && open.empty()) kind = Telephone;
    switch (kind) {
      case Capital: {
        std::string capital = c.capital;
        for (int i = 0; i < kDrawTries && capital == c.capital; ++i) capital = maker_.Capital();
        Set(c, ChangeKind::Detail, "CAPITAL", c.capital, capital);
        break;
      }
      case Telephone: {
        Office& head = c.offices.front();
        std::string telephone = head.telephone;
        for (int i = 0;
             i < kDrawTries && (telephone == head.telephone || telephone == kDecoyTelephone); ++i) {
          telephone = maker_.Telephone();
        }
        Set(c, ChangeKind::Detail, head.name + "/TELEPHONE", head.telephone, telephone);
        break;
      }
      default: {
        // The kind of permit the licence text already names, so that only
        // the permit row moves.
        const bool general = std::count(c.permits.begin(), c.permits.end(), Permit::General) > 0;
        const bool specific = std::count(c.permits.begin(), c.permits.end(), Permit::Specific) > 0;
        const bool pickSpecific = specific && (!general || maker_.Source().Percent(50));
        PermitRow permits = c.permits;
        permits[open[static_cast<std::size_t>(maker_.Source().Below(
            static_cast<int>(open.size())))]] = pickSpecific ? Permit::Specific : Permit::General;
        changes_.push_back({c.licenseNo, ChangeKind::Detail, "PERMITS", PermitDigits(c.permits),
                            PermitDigits(permits)});
        c.permits = permits;
        break;
      }
    }
  }

  Company NewCompany(const Dataset& base) {
    if (!reserved_) {
      for (const Company& c : base.companies) maker_.Reserve(c.licenseNo);
      reserved_ = true;
    }
    Company c = maker_.Random();
    maker_.License(c);
    changes_.push_back({c.licenseNo, ChangeKind::New, "NAME", "", c.name});
    return c;
  }

  void Gone(const Company& c) {
    changes_.push_back({c.licenseNo, ChangeKind::Gone, "NAME", c.name, ""});
  }

  std::vector<DatasetChange> TakeChanges() { return std::move(changes_); }

 private:
  // Records the change of `value`, a field of company `c`, and makes it.
  void Set(const Company& c, ChangeKind kind, std::string field, std::string& value,
           std::string to) {
    changes_.push_back({c.licenseNo, kind, std::move(field), value, to});
    value = std::move(to);
  }

  CompanyMaker maker_;
  bool reserved_ = false;
  std::vector<DatasetChange> changes_;
};

}  // namespace

std::string_view ChangeKindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::New:
      return "new";
    case ChangeKind::Gone:
      return "gone";
    case ChangeKind::List:
      return "list";
    case ChangeKind::Detail:
      return "detail";
  }
  return {};
}

MutatedDataset MutateDataset(const Dataset& base, std::uint64_t seed, double percent) {
  const std::size_t count = base.companies.size();
  const std::size_t n = GroupSize(count, percent);

  // The groups: the first n of a shuffled order are gone, the next n
  // change in the list, the next n on the company's pages.
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  Random rng(seed ^ kGroupSalt);
  for (std::size_t i = count; i > 1; --i) {
    std::swap(order[i - 1], order[static_cast<std::size_t>(rng.Below(static_cast<int>(i)))]);
  }
  std::vector<Group> groups(count, Group::Same);
  for (std::size_t i = 0; i < std::min(count, 3 * n); ++i) {
    groups[order[i]] = i < n ? Group::Gone : i < 2 * n ? Group::List : Group::Detail;
  }

  Mutator mutator(seed);
  MutatedDataset result;
  std::vector<Company>& companies = result.dataset.companies;
  for (std::size_t i = 0; i < count; ++i) {
    const Company& c = base.companies[i];
    if (groups[i] == Group::Gone) {
      mutator.Gone(c);
      continue;
    }
    companies.push_back(c);
    if (groups[i] == Group::List) mutator.ChangeListed(companies.back());
    if (groups[i] == Group::Detail) mutator.ChangeDetail(companies.back());
  }
  for (std::size_t i = 0; i < n; ++i) companies.push_back(mutator.NewCompany(base));

  const auto byLicence = [](const auto& a, const auto& b) { return a.licenseNo < b.licenseNo; };
  std::sort(companies.begin(), companies.end(), byLicence);
  result.changes = mutator.TakeChanges();
  std::stable_sort(result.changes.begin(), result.changes.end(), byLicence);
  return result;
}

std::string WriteChangesText(const std::vector<DatasetChange>& changes) {
  std::string out;
  for (const DatasetChange& c : changes) {
    out += c.licenseNo + '\t' + std::string(ChangeKindName(c.kind)) + '\t' + c.field + '\t' +
           c.oldValue + '\t' + c.newValue + '\n';
  }
  return out;
}

}  // namespace orvane::standin
