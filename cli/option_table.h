// The options of orvane-harvest and the commands each has a meaning in.
#pragma once

#include <string>

namespace orvane::cli::opt {

// What a command line does, as a bit of the set of commands an option
// belongs to.
enum Mode : unsigned { kHarvest = 1, kEstimate = 2, kCompare = 4, kWorkbook = 8, kAnyMode = 15 };

// Options without a short form get numbers past every character.
enum OptionId : int {
  kOut = 'o',
  kQuiet = 'q',
  kHelp = 'h',
  kVersion = 'V',
  kPrefectures = 256,
  kCityMode,
  kCities,
  kCategories,
  kAll,
  kService,
  kCaFile,
  kPauseMs,
  kPatience,
  kEncoding,
  kFormat,
  kProgress,
  kResume,
  kRestart,
  kReplace,
  kEstimateRun,
  kNoHistory,
  kCompareWith,
  kCompareFiles,
  kWorkbookFrom,
  kReuseDays,
  kHours,
  kListPrefectures,
  kListCities,
  kListCategories,
};

struct Spec {
  const char* name;
  bool takesValue;
  int id;
  unsigned modes;  // The commands the option has a meaning in.
};

inline constexpr unsigned kRun = kHarvest | kEstimate;
inline constexpr Spec kSpecs[] = {
    {"out", true, kOut, kHarvest | kCompare | kWorkbook},
    {"all", false, kAll, kRun},
    {"prefectures", true, kPrefectures, kRun},
    {"city-mode", true, kCityMode, kRun},
    {"cities", true, kCities, kRun},
    {"categories", true, kCategories, kRun},
    {"service", true, kService, kRun},
    {"ca-file", true, kCaFile, kRun},
    {"pause-ms", true, kPauseMs, kRun},
    {"patience", true, kPatience, kRun},
    {"encoding", true, kEncoding, kHarvest | kCompare},
    {"format", true, kFormat, kHarvest | kCompare},
    {"progress", true, kProgress, kRun},
    {"quiet", false, kQuiet, kAnyMode},
    {"resume", false, kResume, kHarvest},
    {"restart", false, kRestart, kHarvest},
    {"replace", false, kReplace, kHarvest | kCompare | kWorkbook},
    {"estimate", false, kEstimateRun, kEstimate},
    {"no-history", false, kNoHistory, kHarvest},
    {"compare-with", true, kCompareWith, kHarvest},
    {"compare", true, kCompareFiles, kCompare},
    {"workbook", true, kWorkbookFrom, kWorkbook},
    {"reuse-days", true, kReuseDays, kRun},
    {"hours", true, kHours, kRun},
    {"list-prefectures", false, kListPrefectures, kAnyMode},
    {"list-cities", true, kListCities, kAnyMode},
    {"list-categories", false, kListCategories, kAnyMode},
    {"help", false, kHelp, kAnyMode},
    {"version", false, kVersion, kAnyMode},
};
// -v is the version too, as in the window's program.
inline constexpr char kShortOptions[] = "+:o:qhVv";

inline const Spec* SpecOf(int id) {
  for (const Spec& spec : kSpecs) {
    if (spec.id == id) return &spec;
  }
  return nullptr;
}

inline std::string NameOf(int id) { return std::string("--") + SpecOf(id)->name; }

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace orvane::cli::opt
