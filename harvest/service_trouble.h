// What ended a run at the service, as a sentence a person can act on: a
// wrong host name, no network or proxy, a certificate, a status.
#pragma once

#include <string>

#include "web/page_fetcher.h"

namespace orvane {

enum class TroubleLanguage { English, Japanese };

// UTF-8. `host` is the service's host as the run named it; `status` the
// last response's HTTP status, 0 when none came.
std::string TroubleSentence(FetchFailure trouble, long status, const std::string& host,
                            TroubleLanguage language);

}  // namespace orvane
