// The area tables of data/ (UTF-8, tab-separated, one header line), built
// into the program so the stand-in runs without the source tree.
#pragma once

#include <string_view>

namespace orvane::standin {

std::string_view PrefecturesTsv();
std::string_view MunicipalitiesTsv();

}  // namespace orvane::standin
