// Start, Cancel and closing against scripted workers, which end when the
// test says: a Start that fails on the way, and questions whose run ends
// before they are answered.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <system_error>

#include "app/run_state.h"
#include "gui_support.h"

namespace orvane::test {
namespace {

const QString kCannotStart =
    QStringLiteral(u"予期しないエラーのため、取得処理を開始できませんでした。");

bool Idle(TFrmMain& form) {
  return form.btnAction->isEnabled() && !form.btnCancel->isEnabled() && form.lstArea->isEnabled() &&
         form.cmbArea->isEnabled() && form.chkCtgr->isEnabled();
}

QStringList Texts(const QList<ShownMessage>& shown) {
  QStringList texts;
  for (const ShownMessage& m : shown) texts << m.text;
  return texts;
}

}  // namespace

class RunControlTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void StartThatFailsLeavesTheWindowAsItWas_data();
  void StartThatFailsLeavesTheWindowAsItWas();
};

void RunControlTest::StartThatFailsLeavesTheWindowAsItWas_data() {
  QTest::addColumn<bool>("inCreate");
  QTest::addColumn<QString>("reason");
  QTest::addColumn<int>("dialogs");  // Save dialogs shown before the failure.
  QTest::newRow("taking the selection or reading the settings throws")
      << true << QStringLiteral("iconv cannot convert from UTF-8 to CP932") << 0;
  const std::system_error noThread(std::make_error_code(std::errc::resource_unavailable_try_again),
                                   "thread");
  QTest::newRow("the worker's thread cannot be made")
      << false << QString::fromUtf8(noThread.what()) << 1;
}

void RunControlTest::StartThatFailsLeavesTheWindowAsItWas() {
  QFETCH(bool, inCreate);
  QFETCH(QString, reason);
  QFETCH(int, dialogs);
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  window.UseScriptedWorkers();
  (inCreate ? window.workers.createThrows : window.workers.startThrows) =
      inCreate ? reason.toStdString() : "thread";
  // Left by an earlier run that failed.
  form.RunState = run_state::kServiceFailure;
  form.FHarvestResult = kServiceFailed;
  const QString lastPath = form.SaveFilePath();
  const QString status = form.lblStatus->text();

  form.btnAction->click();
  QCOMPARE(Texts(window.messages.shown), QStringList{kCannotStart + u'\n' + reason});
  QCOMPARE(window.messages.shown[0].caption, QStringLiteral("Error"));
  QCOMPARE(window.messages.shown[0].flags, 0x40040u);
  QCOMPARE(window.dialog.asked.size(), dialogs);
  QCOMPARE(window.workers.started, 0);
  QVERIFY(Idle(form));
  QCOMPARE(form.RunState, run_state::kServiceFailure);
  QCOMPARE(form.FHarvestResult.load(), int(kServiceFailed));
  QVERIFY(!form.FThreadRunning);
  QVERIFY(form.FThread == nullptr);
  QVERIFY(!form.WorkerAlive());
  QCOMPARE(form.SaveFilePath(), lastPath);
  QCOMPARE(form.lblStatus->text(), status);
  QVERIFY(QApplication::overrideCursor() == nullptr);

  // Nothing is stuck: the next Start runs, and closing needs no worker.
  window.workers.createThrows.reset();
  window.workers.startThrows.reset();
  form.btnAction->click();
  QCOMPARE(window.workers.started, 1);
  QVERIFY(form.btnCancel->isEnabled());
  window.workers.Release();
  QTRY_VERIFY(Idle(form));
  QCOMPARE(form.RunState, run_state::kStarted);
  QVERIFY(form.close());
  QVERIFY(sandbox.ReadIni().has_value());
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::RunControlTest)
#include "run_control_test.moc"
