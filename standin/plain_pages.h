// The pages that carry no data: none holds a hit-count line, a result
// row, a label row or an office row.
#pragma once

#include <string>

namespace orvane::standin {

// The empty search form (GET of the search page, or a search without a
// session when one is required).
std::string SearchFormPage();
// The service's failure page: a line "<H2>…Failure…</H2>".
std::string FailurePage();
// The answer to a licence number the data set does not hold.
std::string UnknownLicensePage();
// A page for an HTTP error status (404, 413, a status fault, ...).
std::string ErrorPage(int status);

}  // namespace orvane::standin
