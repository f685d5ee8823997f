// Any bytes as the selection a run journal keeps: read without fault, and
// what was read writes back to text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "harvest/selection_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const auto selection = SelectionFromText(std::string(reinterpret_cast<const char*>(data), size));
  if (!selection) return 0;
  const std::string text = SelectionToText(*selection);
  const auto again = SelectionFromText(text);
  if (!again || SelectionToText(*again) != text) __builtin_trap();
  return 0;
}
