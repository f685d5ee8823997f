// The data set made from a seed. The same seed and count give the same
// data set, and so byte-identical pages.
//
// The first companies made are the ones that need care in a harvest (a
// name holding "&", names and addresses with 0x5C/0x7C second bytes, a
// decoy label row, a second permit row, branch offices in other
// prefectures and in wards of designated cities, permits in several
// trades); the rest are drawn at random. The list is then sorted by
// licence number.
#pragma once

#include <cstdint>

#include "standin/dataset.h"

namespace orvane::standin {

// Traits of the live service's data that a data set may show; 0 leaves the
// data set exactly as the seed makes it.
struct GeneratorTraits {
  // Companies whose name and representative have a character the service
  // cannot show written as ＊ (at least one company when above 0).
  int asteriskPercent = 0;
  // Companies, among those without a permit in the last trade, whose
  // detail page's permit row lacks its last cell (at least one when above 0
  // and any company qualifies).
  int shortRowPercent = 0;
};

Dataset GenerateDataset(std::uint64_t seed, int companyCount, const GeneratorTraits& traits = {});

}  // namespace orvane::standin
