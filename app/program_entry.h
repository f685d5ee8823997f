// The program: --help and --version, one running copy at a time, the
// window, the message loop, and the report of an exception that nothing
// else caught.
#pragma once

namespace orvane {

// Returns the exit code: 0, or 1 when another copy is running (its window
// is brought forward; this one shows nothing).
int RunProgram(int argc, char** argv);

}  // namespace orvane
