/*
 * Shows run progress on the program's taskbar button. On Windows this goes through one shared
 * taskbar list COM object; elsewhere it is sent as launcher entry signals on the session bus.
 * InitializeTaskbarAPI must succeed before the state and value calls do anything; until then, and
 * after ReleaseTaskbarAPI, they return false. SetTaskbarWindow names the window whose handle the
 * Windows calls use.
 */
#include "w7taskbar.h"

#include <QPointer>
#include <QWidget>

#ifdef _WIN32
#include <shobjidl.h>
#include <windows.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#endif

namespace orvane {
namespace {

// A QPointer turns null once the widget is destroyed, so a deleted window yields a null handle
// instead of a dangling one.
QPointer<QWidget> g_window;

}  // namespace

void SetTaskbarWindow(QWidget* window) { g_window = window; }

#ifdef _WIN32

namespace {

ITaskbarList3* g_taskbar = nullptr;

HWND TaskbarWindow() {
  // The widget's top-level window owns the taskbar button, not the widget itself.
  return g_window ? reinterpret_cast<HWND>(g_window->window()->winId()) : nullptr;
}

TBPFLAG FlagOf(TTaskBarProgressState state) {
  switch (state) {
    case tbpsIndeterminate:
      return TBPF_INDETERMINATE;
    case tbpsNormal:
      return TBPF_NORMAL;
    case tbpsError:
      return TBPF_ERROR;
    case tbpsPaused:
      return TBPF_PAUSED;
    case tbpsNone:
    // Any unlisted value hides the progress.
    default:
      return TBPF_NOPROGRESS;
  }
}

}  // namespace

bool InitializeTaskbarAPI() {
  // Once created, the object is reused; a second call makes no new one.
  if (g_taskbar != nullptr) return true;
  ITaskbarList3* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&list))) ||
      list == nullptr) {
    return false;
  }
  // When HrInit fails, the object is released and g_taskbar stays null, so later calls return
  // false.
  if (list->HrInit() != S_OK) {
    list->Release();
    return false;
  }
  g_taskbar = list;
  return true;
}

bool SetTaskbarProgressState(TTaskBarProgressState state) {
  if (g_taskbar == nullptr) return false;
  return g_taskbar->SetProgressState(TaskbarWindow(), FlagOf(state)) == S_OK;
}

bool SetTaskbarProgressValue(std::uint64_t completed, std::uint64_t total) {
  if (g_taskbar == nullptr) return false;
  return g_taskbar->SetProgressValue(TaskbarWindow(), completed, total) == S_OK;
}

void ReleaseTaskbarAPI() {
  if (g_taskbar == nullptr) return;
  g_taskbar->Release();
  g_taskbar = nullptr;
}

#else  // The launcher entry signal.

namespace {

const QString kAppUri = QStringLiteral("application://orvane.desktop");
const QString kObjectPath = QStringLiteral("/com/canonical/unity/launcherentry/orvane");
const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

bool g_held = false;

bool SendUpdate(const QVariantMap& properties) {
  QDBusMessage update =
      QDBusMessage::createSignal(kObjectPath, kInterface, QStringLiteral("Update"));
  update << kAppUri << properties;
  return QDBusConnection::sessionBus().send(update);
}

}  // namespace

bool InitializeTaskbarAPI() {
  // A failed check is tried again on the next call; a success holds until ReleaseTaskbarAPI.
  if (!g_held) g_held = QDBusConnection::sessionBus().isConnected();
  return g_held;
}

// The launcher entry knows only a value and whether it is shown: every
// state but tbpsNone shows the bar with the value it had.
bool SetTaskbarProgressState(TTaskBarProgressState state) {
  if (!g_held) return false;
  // Only visibility is sent, so the bar keeps the value set last.
  return SendUpdate({{QStringLiteral("progress-visible"), state != tbpsNone}});
}

bool SetTaskbarProgressValue(std::uint64_t completed, std::uint64_t total) {
  if (!g_held) return false;
  double progress = 0.0;
  if (total > 0) {
    progress =
        completed >= total ? 1.0 : static_cast<double>(completed) / static_cast<double>(total);
  }
  return SendUpdate(
      {{QStringLiteral("progress"), progress}, {QStringLiteral("progress-visible"), true}});
}

void ReleaseTaskbarAPI() { g_held = false; }

#endif

}  // namespace orvane
