#include "program_entry.h"

#include <QApplication>
#include <chrono>
#include <exception>

#include "app/frm_main.h"
#include "app/message_box.h"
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

}  // namespace

int RunProgram(int argc, char** argv) {
  SingleInstance instance(SingleInstance::DefaultLockPath());
  if (!instance.Held()) return 1;

  QtMessageBox messageBox;
  TApplication app(argc, argv, messageBox);
  try {
    QApplication::setApplicationName(kTitle);
    // Ties the window to orvane.desktop, whose launcher entry shows the
    // taskbar progress.
    QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));
    QtFileDialog fileDialog;
    TFrmMain window(QApplication::applicationDirPath(), messageBox, fileDialog);
    window.show();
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
