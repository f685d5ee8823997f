// What a run is, as its journal keeps it and the window's question about an
// unfinished run compares it.
#include "harvest/my_thread.h"
#include "harvest/search_query.h"
#include "harvest/selection_text.h"

namespace orvane {

RunIdentity RunIdentityOf(const SelectionSnapshot& selection, const HarvestSetup& setup,
                          const std::filesystem::path& csvFile) {
  RunIdentity identity;
  std::error_code ignored;
  identity.csvFile = std::filesystem::absolute(csvFile, ignored).string();
  identity.selection = SelectionToText(selection);
  identity.host = setup.service.BaseUrl();
  identity.encoding = static_cast<int>(setup.csvEncoding);
  identity.plan = MakeSearchPlan(selection, kPageSize).Text();
  return identity;
}

}  // namespace orvane
