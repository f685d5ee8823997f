// Makes companies the way the generated data set holds them: names,
// readings, representatives, offices in real municipalities, permits and
// licences, all drawn from one seeded source. The generator makes a whole
// data set with it; a mutation draws new companies and new values with it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "standin/area_tables.h"
#include "standin/dataset.h"
#include "standin/random.h"

namespace orvane::standin {

class CompanyMaker {
 public:
  explicit CompanyMaker(std::uint64_t seed) : rng_(seed) {}

  // A company drawn at random, without a licence yet (see License).
  Company Random();
  // Turn the companies every data set holds first (the cases that need
  // care in a harvest) into what they must be, as far as the count allows.
  std::vector<std::function<void(Company&)>> CareCases();
  // Licence number, licensing authority, 許可番号 text and validity, from
  // the offices: offices in several prefectures need the minister's licence.
  // The number is one not used before by this maker nor reserved.
  void License(Company& c);
  // Keeps License from giving out this number.
  void Reserve(const std::string& licenseNo) { usedNumbers_.insert(licenseNo); }

  // Single values drawn as Random draws them.
  void NameCompany(Company& c, bool corporation);
  void NameRepresentative(Company& c);
  std::string Street();
  std::string Telephone();
  std::string Capital();

  orvane::standin::Random& Source() { return rng_; }

 private:
  void GrantPermits(Company& c, int trades);
  int PickPrefecture();
  const Municipality& PickMunicipality(int prefecture);
  Office MakeOffice(std::string name, int prefecture, const Municipality& m);
  // A branch handles part of the company's trades, under the same permit.
  void AddBranch(Company& c, int prefecture, const Municipality& m);

  orvane::standin::Random rng_;
  std::set<std::string> usedNumbers_;
};

// 許可の有効期間 of a licence granted on Reiwa `year`-`month`-`day`: five
// years less a day ("令和2年4月10日から令和7年4月9日まで"); `day` from 2.
std::string ValidityText(int year, int month, int day);

}  // namespace orvane::standin
