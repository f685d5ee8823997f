// How a run of orvane-harvest ends: its exit code and its last message.
#pragma once

#include <string>

#include "messages.h"

namespace orvane::cli {

inline constexpr int kExitWritten = 0;
inline constexpr int kExitNothingFound = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitServiceFailed = 3;  // Also a human check.
inline constexpr int kExitFileFault = 4;      // The CSV file or the temporary file.
inline constexpr int kExitIncomplete = 5;
inline constexpr int kExitInternalError = 6;
inline constexpr int kExitStopped = 130;

struct RunEnd {
  int result = 0;             // HarvestHost::FHarvestResult.
  bool stopped = false;       // A stop signal came while the run was going.
  int linesWritten = 0;       // Company lines in the file.
  int hitsTotal = 0;          // Hits the searches reported.
  std::string failureDetail;  // UTF-8; the cause of a failure, if known.
  bool closedPipe = false;    // A write to a pipe whose reader went away.
  std::string out;            // The CSV target as given; "-" is standard output.
  std::string tempFile;       // The temporary response file.
  bool quiet = false;
};

struct Conclusion {
  int exitCode = 0;
  std::string message;  // For stderr: whole lines, or empty.
};

// A file fault stays a file fault and an internal error stays one even
// when a signal came too; otherwise a stop decides the code.
Conclusion Conclude(const RunEnd& end, Language language);

}  // namespace orvane::cli
