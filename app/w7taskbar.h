// Progress on the program's taskbar button.
//
// Windows: the taskbar list object (ITaskbarList3) for the main window.
// Linux: the launcher entry signal (com.canonical.Unity.LauncherEntry) on
// the session bus, which KDE Plasma, GNOME docks and Unity show on the
// button of the application whose desktop file is orvane.desktop.
//
// A missing interface never stops anything: the calls return false.
#pragma once

#include <cstdint>

class QWidget;

namespace orvane {

enum TTaskBarProgressState {
  tbpsNone = 0,           // No progress shown.
  tbpsIndeterminate = 1,  // Busy, without a value.
  tbpsNormal = 2,
  tbpsError = 4,
  tbpsPaused = 8,
};

// The window whose taskbar button shows the progress (Windows needs its
// handle; the launcher entry belongs to the application as a whole).
void SetTaskbarWindow(QWidget* window);

// True when the interface is held: on Linux, when a session bus answers.
// Calling it again once it succeeded returns true at once.
bool InitializeTaskbarAPI();

// Shows or hides the progress; false when no interface is held or the
// call failed.
bool SetTaskbarProgressState(TTaskBarProgressState state);

// Shows `completed` out of `total`; the first call after tbpsNone shows the
// progress again. False when no interface is held or the call failed.
bool SetTaskbarProgressValue(std::uint64_t completed, std::uint64_t total);

// Lets go of the interface (at the end of the program).
void ReleaseTaskbarAPI();

}  // namespace orvane
