// Is this the page that was asked for, and if not, what came instead? A
// pure function over the page's lines, so that no reader ever scans a page
// the service sent in place of another.
#pragma once

#include <string_view>

#include "harvest/page_scan.h"

namespace orvane {

enum class PageKind {
  ResultList,   // A result page: it has the hit-count line.
  FailurePage,  // The service's own failure page, in place of a result page.
  Company,      // A company's detail page: its licence-number and name rows.
  Office,       // A company's office page: the office table.
  SearchForm,   // The empty search form: the session has expired.
  SystemError,  // The service's error page.
  Rejected,     // A firewall's rejection of the request.
  HumanCheck,   // A check that only a person can pass.
  Warning,      // A maintenance or warning page.
  Unknown,      // Anything else.
};

// What the page is, given what was asked for: `asked` itself when the page
// carries its markers and arrived whole, up to its closing </html> (for a
// result list, FailurePage is also an answer), otherwise the kind of
// trouble the page shows, or Unknown.
PageKind RecognisePage(const PageLines& lines, PageKind asked);

// A few words for the log and the messages.
std::string_view DescribePage(PageKind kind);

}  // namespace orvane
