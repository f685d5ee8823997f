// Any bytes as a change file: read without fault to the end or to an
// error that names the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "report/change_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fuzz-changes-" + std::to_string(::getpid()));
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ChangeFileReader reader;
  ChangeFields fields;
  if (reader.Open(path)) {
    while (reader.Next(fields)) {
    }
  }
  if (reader.Failed() && reader.ErrorText(MessageLanguage::English).find(path.string()) != 0) {
    __builtin_trap();
  }
  return 0;
}
