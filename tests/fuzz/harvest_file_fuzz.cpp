// Any bytes as a harvest file: read without fault to the end or to an
// error, and every line read reads again the same at its offset.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "report/harvest_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fuzz-harvest-" + std::to_string(::getpid()));
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  HarvestFileReader reader;
  if (!reader.Open(path)) {
    if (reader.ErrorText(MessageLanguage::English).empty()) __builtin_trap();
    return 0;
  }
  HarvestLine line;
  HarvestLine again;
  long long last = 1;
  while (reader.Next(line)) {
    if (line.number != last + 1) __builtin_trap();
    last = line.number;
    HarvestFileReader other;
    if (!other.Open(path) || !other.ReadAt(line.offset, line.number, again)) __builtin_trap();
    if (again.fields != line.fields || again.length != line.length) __builtin_trap();
  }
  if (reader.Failed() && reader.Error().line != 0 && reader.Error().line <= last) __builtin_trap();
  return 0;
}
