// The command line of orvane-harvest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harvest/company_record.h"

namespace orvane::cli {

enum class Command { Harvest, ListPrefectures, ListCities, ListCategories, Help, Version };

struct CliOptions {
  Command command = Command::Harvest;
  std::string out;
  // Empty means all; numbers 1..47.
  std::vector<int> prefectures;
  int cityMode = 0;                 // 1..47 with --city-mode, 0 without.
  std::vector<std::string> cities;  // UTF-8; empty means all.
  std::vector<int> categories;      // Empty means all; positions 0..57.
  std::string service;
  std::string caFile;
  std::optional<int> pauseMs;
  CsvEncoding encoding = CsvEncoding::Cp932;
  bool quiet = false;
};

struct ParseResult {
  CliOptions options;
  std::string error;  // Set when the command line is not usable.
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string UsageText();

}  // namespace orvane::cli
