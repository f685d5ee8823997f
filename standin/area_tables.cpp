/*
 * Parses the built-in prefecture and municipality tables into lookups by prefecture number. Each
 * table is read line by line, skipping its header and blank lines. Prefecture numbers must be
 * whole integers from 1 to 47, and every prefecture must have a name, or the constructor throws.
 * The per-prefecture lists hold pointers into the municipality list and leave out designated
 * cities, whose wards stand in for them.
 */
#include "standin/area_tables.h"

#include <charconv>
#include <stdexcept>

#include "standin/tab_fields.h"
#include "standin/area_data.h"

namespace orvane::standin {
namespace {

// Calls `row` with the fields of every line after the header.
template <typename Row>
void ForEachRow(std::string_view tsv, Row row) {
  // The first non-empty line is the header, even after leading blank lines.
  bool header = true;
  while (!tsv.empty()) {
    const std::size_t end = tsv.find('\n');
    std::string_view line = tsv.substr(0, end);
    // The last line may lack a newline; it is taken whole and ends the loop.
    tsv.remove_prefix(end == std::string_view::npos ? tsv.size() : end + 1);
    // Accepts CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (header) {
      header = false;
      continue;
    }
    row(SplitTabs(line));
  }
}

int ReadPrefecture(std::string_view text) {
  int value = 0;
  // from_chars takes no sign or spaces, and the end check rejects trailing text: "13" passes, "13
  // " and "+13" throw.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kPrefectureCount) {
    throw std::runtime_error("area table: bad prefecture number " + std::string(text));
  }
  return value;
}

}  // namespace

const AreaTables& AreaTables::BuiltIn() {
  // Parsed once on first use; a throw there reaches the first caller.
  static const AreaTables tables(PrefecturesTsv(), MunicipalitiesTsv());
  return tables;
}

AreaTables::AreaTables(std::string_view prefecturesTsv, std::string_view municipalitiesTsv)
    : prefectureNames_(kPrefectureCount + 1), byPrefecture_(kPrefectureCount + 1) {
  ForEachRow(prefecturesTsv, [&](const std::vector<std::string_view>& f) {
    if (f.size() < 2) throw std::runtime_error("area table: short prefecture row");
    prefectureNames_[static_cast<std::size_t>(ReadPrefecture(f[0]))] = std::string(f[1]);
  });
  // Columns: prefecture, sort, name, lg_code, kana, kind.
  ForEachRow(municipalitiesTsv, [&](const std::vector<std::string_view>& f) {
    if (f.size() < 6) throw std::runtime_error("area table: short municipality row");
    Municipality m;
    m.prefecture = ReadPrefecture(f[0]);
    m.name = std::string(f[2]);
    m.ward = f[5] == "ward";
    // A ward is checked against the closest earlier non-ward row: 札幌市中央区 begins with 札幌市, so that
    // row is marked as having wards.
    if (m.ward && !municipalities_.empty()) {
      // Wards follow their city; its name begins theirs.
      for (auto it = municipalities_.rbegin(); it != municipalities_.rend(); ++it) {
        if (!it->ward) {
          if (m.name.starts_with(it->name)) it->hasWards = true;
          break;
        }
      }
    }
    municipalities_.push_back(std::move(m));
  });
  for (int p = 1; p <= kPrefectureCount; ++p) {
    if (prefectureNames_[static_cast<std::size_t>(p)].empty()) {
      throw std::runtime_error("area table: prefecture " + std::to_string(p) + " missing");
    }
  }
  // Pointers are taken only after every row is in, so no later growth of the vector can move what
  // they point to.
  for (const Municipality& m : municipalities_) {
    if (!m.hasWards) byPrefecture_[static_cast<std::size_t>(m.prefecture)].push_back(&m);
  }
}

std::string_view AreaTables::PrefectureName(int prefecture) const {
  if (prefecture < 1 || prefecture > kPrefectureCount) return {};
  return prefectureNames_[static_cast<std::size_t>(prefecture)];
}

const std::vector<const Municipality*>& AreaTables::AddressMunicipalities(int prefecture) const {
  // A static empty list lets callers take a reference whatever prefecture number they pass.
  static const std::vector<const Municipality*> none;
  if (prefecture < 1 || prefecture > kPrefectureCount) return none;
  return byPrefecture_[static_cast<std::size_t>(prefecture)];
}

}  // namespace orvane::standin
