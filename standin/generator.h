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

Dataset GenerateDataset(std::uint64_t seed, int companyCount);

}  // namespace orvane::standin
