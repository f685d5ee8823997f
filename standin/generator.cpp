/*
 * Builds a data set from a seed. CompanyMaker draws each company, the first ones pass through its
 * care-case adjusters, each company gets a licence, and the list is sorted by licence number.
 * ApplyTraits then stars characters and shortens permit rows, drawing from a random source of its
 * own.
 */
#include "standin/generator.h"

#include <algorithm>
#include <string>

#include "standin/company_maker.h"
#include "standin/random.h"

namespace orvane::standin {
namespace {

std::size_t Utf8Length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  // Length of a UTF-8 sequence from its lead byte: 1 below 0x80, 2 below 0xE0, 3 below 0xF0, 4
  // otherwise.
  return byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

// The character at byte `at` (or the last one) replaced by ＊.
void Star(std::string& text, std::size_t at) {
  if (text.empty()) return;
  if (at >= text.size()) {
    at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  }
  text.replace(at, Utf8Length(text[at]), "＊");
}

// Drawn after the data set is made, from a source of their own, so a data
// set without traits stays as it was.
void ApplyTraits(Dataset& d, std::uint64_t seed, const GeneratorTraits& traits) {
  orvane::standin::Random rng(seed ^ 0xA57E815C0FFEEULL);
  bool starred = false, shortened = false;
  Company* firstShortable = nullptr;
  for (Company& c : d.companies) {
    if (traits.asteriskPercent > 0 && rng.Percent(traits.asteriskPercent)) {
      std::size_t at = 0;
      // Skips a legal-form prefix so the star lands on the first character after it; a name that
      // is only the prefix is starred from byte 0.
      for (const std::string_view form : {"株式会社", "有限会社", "合同会社"}) {
        if (c.name.starts_with(form) && c.name.size() > form.size()) at = form.size();
      }
      Star(c.name, at);
      // A position past the end makes Star replace the last character.
      Star(c.representative, c.representative.size());
      starred = true;
    }
    // Only companies with no permit in the last trade qualify, since a short row drops that
    // trade's cell.
    if (traits.shortRowPercent > 0 && c.permits.back() == Permit::None) {
      if (!firstShortable) firstShortable = &c;
      if (rng.Percent(traits.shortRowPercent)) c.shortPermitRow = shortened = true;
    }
  }
  // No company was drawn, so the first company's representative is starred to give at least one.
  if (traits.asteriskPercent > 0 && !starred && !d.companies.empty()) {
    Star(d.companies.front().representative, d.companies.front().representative.size());
  }
  // Likewise at least one short row whenever any company qualifies.
  if (!shortened && firstShortable) firstShortable->shortPermitRow = true;
}

}  // namespace

Dataset GenerateDataset(std::uint64_t seed, int companyCount, const GeneratorTraits& traits) {
  CompanyMaker maker(seed);
  const auto careCases = maker.CareCases();
  Dataset dataset;
  dataset.companies.reserve(static_cast<std::size_t>(std::max(companyCount, 0)));
  for (int i = 0; i < companyCount; ++i) {
    Company c = maker.Random();
    // Care case i adjusts company i before its licence is assigned.
    if (static_cast<std::size_t>(i) < careCases.size()) careCases[static_cast<std::size_t>(i)](c);
    maker.License(c);
    dataset.companies.push_back(std::move(c));
  }
  // Sorting after licences are given means the care cases need not stay at the front of the list.
  std::sort(dataset.companies.begin(), dataset.companies.end(),
            [](const Company& a, const Company& b) { return a.licenseNo < b.licenseNo; });
  ApplyTraits(dataset, seed, traits);
  return dataset;
}

}  // namespace orvane::standin
