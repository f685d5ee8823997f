// Prefectures and municipalities the generated offices are placed in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::standin {

inline constexpr int kPrefectureCount = 47;

struct Municipality {
  int prefecture = 0;
  std::string name;       // As in data/municipalities.tsv: 千代田区, 札幌市中央区.
  bool ward = false;      // A ward of a designated city.
  bool hasWards = false;  // A designated city: real addresses always name one of its wards.
};

class AreaTables {
 public:
  // The tables built into the program, parsed on first use.
  static const AreaTables& BuiltIn();

  AreaTables(std::string_view prefecturesTsv, std::string_view municipalitiesTsv);
  // The per-prefecture lists point into the municipality list.
  AreaTables(const AreaTables&) = delete;
  AreaTables& operator=(const AreaTables&) = delete;

  // "東京都" for 13; empty outside 1 to 47.
  std::string_view PrefectureName(int prefecture) const;
  // The municipalities an address can name: every one but the designated
  // cities themselves, whose wards stand in for them.
  const std::vector<const Municipality*>& AddressMunicipalities(int prefecture) const;
  const std::vector<Municipality>& Municipalities() const { return municipalities_; }

 private:
  std::vector<std::string> prefectureNames_;  // Index 0 unused.
  std::vector<Municipality> municipalities_;
  std::vector<std::vector<const Municipality*>> byPrefecture_;
};

}  // namespace orvane::standin
