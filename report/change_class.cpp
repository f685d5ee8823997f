/*
 * Names the kinds and classes of change with the labels the change file writes. It also decides
 * the class of one changed column from its place in the harvest line and from whether it was empty
 * before or after.
 */
#include "change_class.h"

#include <array>

#include "harvest/company_record.h"

namespace orvane {
namespace {

// Columns of the harvest line, by their place in it.
constexpr std::size_t kLicenceText = 3;
constexpr std::size_t kName = 5;
constexpr std::size_t kNameReading = 6;
constexpr std::size_t kRepresentative = 7;
constexpr std::size_t kRepresentativeReading = 8;
constexpr std::size_t kPostcode = 10;
constexpr std::size_t kAddress = 11;
constexpr std::size_t kPeriod = 16;

}  // namespace

std::string_view KindLabel(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Added:
      return "新規";
    case ChangeKind::Gone:
      return "消滅";
    case ChangeKind::Changed:
      break;
  }
  return "変更";
}

std::string_view ClassLabel(ChangeClass change) {
  static constexpr std::array<std::string_view, kChangeClassCount> kLabels{
      "許可更新",   "業種追加",   "業種廃止", "許可区分変更",
      "代表者変更", "所在地変更", "商号変更", "その他",
  };
  // The labels follow the order of the enumerators, so the enum and this array must change
  // together.
  return kLabels[static_cast<std::size_t>(change)];
}

ChangeClass ClassifyChange(std::size_t column, std::string_view before, std::string_view after) {
  // Permit columns are tested before the fixed columns. An empty before means a trade was taken
  // on, an empty after means one was given up, and two permits differ only in type.
  if (column >= kFirstPermitColumn && column < kFirstPermitColumn + kPermitColumnCount) {
    if (before.empty()) return ChangeClass::TradeAdded;
    if (after.empty()) return ChangeClass::TradeRemoved;
    return ChangeClass::PermitType;
  }
  switch (column) {
    case kLicenceText:
    case kPeriod:
      return ChangeClass::Renewal;
    case kName:
    case kNameReading:
      return ChangeClass::Name;
    case kRepresentative:
    case kRepresentativeReading:
      return ChangeClass::Representative;
    case kPostcode:
    case kAddress:
      return ChangeClass::Address;
    default:
      return ChangeClass::Other;
  }
}

}  // namespace orvane
