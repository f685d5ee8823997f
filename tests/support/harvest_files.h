// Harvest files for the report tests, written from readable UTF-8 fields
// in either encoding, as the harvest writes them.
#pragma once

#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "harvest/company_record.h"
#include "harvest_fakes.h"
#include "report/harvest_file.h"
#include "sjis.h"

namespace orvane::test {

// Fields by column; every other column empty.
inline HarvestFields Fields(std::initializer_list<std::pair<std::size_t, std::string>> set) {
  HarvestFields fields;
  for (const auto& [column, text] : set) fields.at(column) = text;
  return fields;
}

// One line without its line end, in the file's encoding.
inline std::string Line(const HarvestFields& fields, CsvEncoding encoding) {
  CompanyRecord record;
  for (std::size_t i = 0; i < kColumnCount; ++i) {
    record[i] = encoding == CsvEncoding::Cp932 ? Sj(fields[i]) : fields[i];
  }
  return FormatCompanyLine(record);
}

inline std::string Header(CsvEncoding encoding) {
  return encoding == CsvEncoding::Cp932 ? CsvHeaderLine() : "\xEF\xBB\xBF" + Utf8(CsvHeaderLine());
}

// A whole file: the header, then each line, each ended by CR LF.
inline std::string HarvestText(const std::vector<HarvestFields>& lines, CsvEncoding encoding) {
  std::string text = Header(encoding) + "\r\n";
  for (const auto& fields : lines) text += Line(fields, encoding) + "\r\n";
  return text;
}

inline std::filesystem::path WriteFile(const std::filesystem::path& path,
                                       const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Every line of a file, or the reader's error in English.
struct ReadResult {
  std::vector<HarvestLine> lines;
  std::string error;
  HarvestFileError fault;
};

inline ReadResult ReadAll(const std::filesystem::path& path) {
  ReadResult result;
  HarvestFileReader reader;
  if (reader.Open(path)) {
    HarvestLine line;
    while (reader.Next(line)) result.lines.push_back(line);
  }
  if (reader.Failed()) {
    result.error = reader.ErrorText(MessageLanguage::English);
    result.fault = reader.Error();
  }
  return result;
}

}  // namespace orvane::test
