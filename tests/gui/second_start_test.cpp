// A second start of the program brings the running copy's window forward
// and ends with 1. This process is the running copy (its lock, its
// listener, its window); the second start is the real program.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/single_instance.h"
#include "gui_support.h"

namespace orvane::test {

class SecondStartTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void SecondStartRaisesTheFirstWindow();
};

void SecondStartTest::SecondStartRaisesTheFirstWindow() {
  QTemporaryDir runtime;
  const QString lockPath = runtime.filePath(QString::fromLatin1(SingleInstance::kLockName));
  SingleInstance instance(lockPath);
  QVERIFY(instance.Held());
  ShowRequestServer showRequests(lockPath);
  QVERIFY(showRequests.Listening());

  Sandbox sandbox;
  Window window(sandbox);
  int requests = 0;
  QObject::connect(&showRequests, &ShowRequestServer::ShowRequested, window.form.get(), [&] {
    ++requests;
    BringForward(*window);
  });
  window->showMinimized();
  QTRY_VERIFY(window->isMinimized());

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  second.setProcessEnvironment(env);
  second.start(QStringLiteral(ORVANE_BIN_DIR "/orvane"), {});
  QVERIFY(second.waitForStarted());
  // This window's events must keep flowing while the second start waits
  // for its answer, so no blocking wait here.
  QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
  QCOMPARE(second.exitStatus(), QProcess::NormalExit);
  QCOMPARE(second.exitCode(), 1);
  QCOMPARE(requests, 1);
  QVERIFY(!window->isMinimized());
  QTRY_COMPARE(QApplication::activeWindow(), window.form.get());
  QCOMPARE(window->RunState, 0);  // Nothing else happened to it.
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::SecondStartTest)
#include "second_start_test.moc"
