// The command line of orvane-harvest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harvest/company_record.h"
#include "messages.h"

namespace orvane::cli {

enum class Command { Harvest, ListPrefectures, ListCities, ListCategories, Help, Version };

enum class ProgressStyle {
  Auto,   // One line rewritten in place on a terminal, plain lines otherwise.
  Lines,  // Plain lines with a time stamp.
  Json,   // One JSON object per line.
};

struct CliOptions {
  Command command = Command::Harvest;
  std::string out;  // "-" is standard output.
  // Empty means all; numbers 1..47.
  std::vector<int> prefectures;
  int cityMode = 0;                 // 1..47 with --city-mode, 0 without.
  std::vector<std::string> cities;  // UTF-8; empty means all.
  std::vector<int> categories;      // Empty means all; positions 0..57.
  std::string service;              // HOST or HOST:PORT, without the scheme.
  std::string caFile;
  std::optional<int> pauseMs;
  std::optional<int> patienceMin;
  CsvEncoding encoding = CsvEncoding::Cp932;
  bool quiet = false;
  ProgressStyle progress = ProgressStyle::Auto;
  // What becomes of an unfinished run into the same file: --resume goes on
  // with it, --restart starts the file anew. With neither, one is needed.
  bool resume = false;
  bool restart = false;
  // Which choices the command line made itself; with --resume the others
  // come from the unfinished run.
  bool selectionGiven = false;  // --prefectures, --city-mode, --cities, --categories
  bool encodingGiven = false;
  bool serviceGiven = false;
};

struct ParseResult {
  CliOptions options;
  std::string error;  // Set when the command line is not usable.
};

ParseResult ParseCommandLine(const std::vector<std::string>& args,
                             Language language = Language::English);

// The text of --help.
std::string UsageText(Language language = Language::English);

}  // namespace orvane::cli
