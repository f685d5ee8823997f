// Any text as the fields the workbook reads values from: a period, a
// capital, an address, and a text fitted to a cell. Nothing crashes, a
// period read is two real days, and a fitted text is whole UTF-8 within
// the cell's limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/capital_amount.h"
#include "report/cell_text.h"
#include "report/era_date.h"
#include "report/licence_facts.h"
#include "report/utf8_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::string text(reinterpret_cast<const char*>(data), size);

  const LicencePeriod period = ParseLicencePeriod(text);
  if (period.start && !period.start->ok()) __builtin_trap();
  if (period.end && !period.end->ok()) __builtin_trap();
  if (!period.unreadable && (period.start.has_value() != period.end.has_value())) __builtin_trap();

  const CapitalAmount capital = ParseCapital(text);
  if (capital.yen && (capital.unreadable || *capital.yen < 0)) __builtin_trap();

  const int prefecture = PrefectureOfAddress(text);
  if (prefecture < 0 || prefecture > 47) __builtin_trap();
  if (TextWidth(text) < 0) __builtin_trap();

  if (!IsUtf8(text) || text.empty()) return 0;
  // Long enough to be cut.
  std::string long_text;
  while (long_text.size() < 3 * kCellLimit + 8) long_text += text;
  std::string cut;
  if (!FitCell(long_text, cut) || !IsUtf8(cut)) __builtin_trap();
  std::size_t units = 0;
  for (const char c : cut) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  if (units > kCellLimit) __builtin_trap();
  return 0;
}
