// Codes of TFrmMain::RunState: where the current or last run stands. Only
// the window's thread reads or writes it; the worker reports through
// HarvestHost::FHarvestResult, which btnCancelClick turns into a code here.
#pragma once

namespace orvane::run_state {

// Started and not cancelled; at the end also: finished, companies written.
inline constexpr int kStarted = 0;
inline constexpr int kNothingFound = 1;
inline constexpr int kCancelled = 2;
// Closing confirmed during a run; then the worker was told to stop.
inline constexpr int kCloseRequested = 5;
inline constexpr int kCloseStopping = 6;
// The service answered with its failure page, or a fetch finally failed.
inline constexpr int kServiceFailure = 9;
// The run could not write its file, or stopped on an unexpected error.
inline constexpr int kCsvCreateFailure = 10;
inline constexpr int kCsvWriteFailure = 11;
inline constexpr int kUnexpectedFailure = 12;
// The temporary response file could not be written.
inline constexpr int kTempFileFailure = 13;
// The searches ran to their end, but some companies were left out.
inline constexpr int kIncompleteRun = 14;
// The service put a human check in place of its pages; the run stopped.
inline constexpr int kHumanCheckStop = 15;
// The run's journal could not be written or removed.
inline constexpr int kJournalFailure = 16;
// The unfinished run could not be gone on with after all: its file or its
// journal changed between the question and the start.
inline constexpr int kFileChangedStop = 17;

}  // namespace orvane::run_state
