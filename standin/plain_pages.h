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

// Pages the service answers in place of the one asked for, all with status
// 200:
// The error page of an expired session or a refused request: a body
// element with id="information_body" and the line システムエラーが発生しました.
std::string SystemErrorPage();
// The web application firewall's rejection, with a support ID.
std::string RejectedPage();
// A human check, titled "Let's confirm you are human".
std::string HumanCheckPage();
// A maintenance notice with an <img alt="警告"> warning sign.
std::string WarningPage();
// nginx's answer when the page behind it took too long (status 504).
std::string GatewayTimeoutPage();

}  // namespace orvane::standin
