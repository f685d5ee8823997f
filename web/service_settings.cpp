#include "service_settings.h"

#include <algorithm>

#include "byte_text.h"

namespace orvane {

bool ServiceSettings::UsesDefaultHost() const {
  std::string_view name = host;
  if (name.size() > 4 && name.substr(name.size() - 4) == ":443") name.remove_suffix(4);
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return SameText(name, kDefaultHost);
}

std::chrono::milliseconds ServiceSettings::Pause() const {
  const int ms = UsesDefaultHost() ? std::max(pauseMs, kMinimumPauseMs) : std::max(pauseMs, 0);
  return std::chrono::milliseconds(ms);
}

std::string ServiceSettings::BaseUrl() const { return "https://" + host; }

}  // namespace orvane
