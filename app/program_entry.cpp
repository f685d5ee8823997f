#include "program_entry.h"

#ifndef _WIN32
#include <signal.h>
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <chrono>
#include <cstdio>
#include <exception>

#include "app/close_on_signal.h"
#include "app/frm_main.h"
#include "app/message_box.h"
#include "app/qt_translations.h"
#include "app/save_dialog.h"
#include "app/single_instance.h"
#include "harvest/thread.h"

namespace orvane {
namespace {

const QString kTitle = QStringLiteral("Orvane");

void ReportException(MessageBoxSeam& messageBox, const QString& message) {
  messageBox.Show(nullptr, ExceptionReportText(message), kTitle, mb::kOk | mb::kIconError);
}

// An exception out of an event handler is reported, and the program goes
// on with the next event.
class TApplication final : public QApplication {
 public:
  TApplication(int& argc, char** argv, MessageBoxSeam& messageBox)
      : QApplication(argc, argv), messageBox_(messageBox) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ReportException(messageBox_, QString::fromUtf8(e.what()));
    } catch (...) {
      ReportException(messageBox_, QString());
    }
    return false;
  }

 private:
  MessageBoxSeam& messageBox_;
};

// After the message loop: a worker that is still winding down finishes
// before the window goes. Its notifications keep reaching the window
// meanwhile, so a worker waiting on one of them is never left hanging.
void WaitForWorkers(QWidget& window) {
  while (!TThread::WaitForAllThreads(std::chrono::milliseconds(20))) {
    QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
  }
}

const char kHelpText[] =
    "Usage: orvane [--help | --version]\n"
    "\n"
    "Opens the Orvane window, which collects the records of Japan's licensed\n"
    "construction businesses into a CSV file. Only one copy runs at a time: a\n"
    "second start brings the running window forward and ends with status 1.\n"
    "SIGTERM closes the window as the user would.\n"
    "For the same harvest from a terminal, see orvane-harvest --help.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this text and exit\n"
    "  -v, -V, --version\n"
    "                 print the version and exit\n";

enum class Request { Window, Help, Version };

// Read before anything else, so that --help and --version work without a
// display and next to a running copy. Qt's own options (-platform …) and
// anything else are left to Qt, as before.
Request ReadCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  // -V as well, as orvane-harvest has it.
  const QCommandLineOption version(
      {QStringLiteral("v"), QStringLiteral("V"), QStringLiteral("version")}, QString());
  parser.addOption(help);
  parser.addOption(version);
  parser.parse(arguments);
  if (parser.isSet(help)) return Request::Help;
  if (parser.isSet(version)) return Request::Version;
  return Request::Window;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  switch (ReadCommandLine(argc, argv)) {
    case Request::Help:
      std::fputs(kHelpText, stdout);
      return 0;
    case Request::Version:
      std::printf(
          "orvane %s\nCopyright (c) 2026 The Orvane developers\n"
          "MIT License: free to use, change and pass on; provided without warranty.\n",
          ORVANE_VERSION);
      return 0;
    case Request::Window:
      break;
  }

#ifndef _WIN32
  // A file past its size limit fails its write (EFBIG) like a full disk,
  // instead of ending the program.
  ::signal(SIGXFSZ, SIG_IGN);
#endif
  const QString lockPath = SingleInstance::DefaultLockPath();
  SingleInstance instance(lockPath);
  if (!instance.Held()) {
    QCoreApplication asking(argc, argv);
    AskRunningCopyToShow(lockPath);
    return 1;
  }

  QtMessageBox messageBox;
  TApplication app(argc, argv, messageBox);
  try {
    QApplication::setApplicationName(kTitle);
    // Ties the window to orvane.desktop, whose launcher entry shows the
    // taskbar progress.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
    LoadQtJapanese(app);
    QtFileDialog fileDialog;
    TFrmMain window(QApplication::applicationDirPath(), messageBox, fileDialog);
    CloseOnSignal closeOnSignal(window);
    window.show();
    ShowRequestServer showRequests(lockPath);
    QObject::connect(&showRequests, &ShowRequestServer::ShowRequested, &window,
                     [&window] { BringForward(window); });
    QApplication::exec();
    WaitForWorkers(window);
  } catch (const std::exception& e) {
    ReportException(messageBox, QString::fromUtf8(e.what()));
  } catch (...) {
    ReportException(messageBox, QString());
  }
  instance.Release();
  return 0;
}

}  // namespace orvane
