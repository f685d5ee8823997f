// Any bytes as a settings file: reading never fails, a write is read back
// as written, and the text written is stable when read and written again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/ini_file.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  orvane::IniDocument ini(text);
  (void)ini.ReadString("Config", "Category", "");
  (void)ini.ReadInteger("Config", "Areasel", 0);
  (void)ini.ReadString("Service", "Host", "");

  Check(ini.WriteString("Config", "Area", "0101"));
  Check(ini.WriteString("Service", "PauseMs", "0"));
  const std::string written = ini.Text();
  const orvane::IniDocument again(written);
  Check(again.Find("config", "AREA") == "0101");
  Check(again.Find("SERVICE", "pausems") == "0");
  Check(again.Text() == written);
  return 0;
}
