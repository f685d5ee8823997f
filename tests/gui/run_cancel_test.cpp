// Cancelling and closing during a run against the stand-in. The stand-in
// holds back the second company's page, so that the run is caught with one
// company written and the next one on its way.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/run_state.h"
#include "harvest/thread.h"
#include "standin_window.h"

namespace orvane::test {
namespace {

const QString kCancelQuestion = QStringLiteral(u"取得処理を中断します。\nよろしいですか？");
const QString kCloseQuestion = QStringLiteral(u"取得処理の実行中ですが終了しますか？");
const QString kDone =
    QStringLiteral(u"業者情報の取得が完了しました。\n保存したファイルを開きますか？");

QStringList Texts(const QList<ShownMessage>& shown) {
  QStringList texts;
  for (const ShownMessage& m : shown) texts << m.text;
  return texts;
}

// A run of one search whose second company page comes after `delayMs`.
struct HeldRun {
  explicit HeldRun(int delayMs)
      : run({"--fault", "detail 2- delay " + std::to_string(delayMs)}),
        path(run.PathOf(QStringLiteral("run.csv"))) {
    run.Tick({kTokyo}, {kGeneralBuilding});
    run.Start(path);
  }
  // The first company is in the file and the status line says so.
  bool FirstCompanyDone() { return run->lblStatus->text().contains(QStringLiteral(" - 1/")); }
  // The CSV file holds whole lines only: the header and the first company.
  bool FileHoldsTheFirstCompanyOnly() const {
    const CsvContent csv = ReadCsv(path);
    return csv.wholeLines && csv.rows.size() == 1;
  }
  bool SettingsSaved() const {
    const std::optional<std::string> ini = run.sandbox.ReadIni();
    return ini && ini->find("[Config]") != std::string::npos;
  }

  StandinWindow run;
  QString path;
};

}  // namespace

class RunCancelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void CancelAsksFirst_data();
  void CancelAsksFirst();
  void SecondCancelLetsGoOfTheStoppingWorker_data();
  void SecondCancelLetsGoOfTheStoppingWorker();
  void CloseConfirmedEndsTheProgramOnceTheWorkerStopped();
  void CloseDeclinedLetsTheRunGoOn();
  void CancelAfterConfirmedCloseStillWaitsForTheWorker();
  void CloseAnsweredAfterTheRunEndedIsIgnored();
};

void RunCancelTest::CancelAsksFirst_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<int>("delayMs");
  QTest::addColumn<int>("runState");
  QTest::addColumn<QStringList>("messages");
  // No: the held page comes and the run finishes as usual.
  QTest::newRow("No") << mb::kIdNo << 300 << run_state::kStarted
                      << QStringList{kCancelQuestion, kDone};
  // Yes: the held page is given up at once; no message at the end.
  QTest::newRow("Yes") << mb::kIdYes << 30000 << run_state::kCancelled
                       << QStringList{kCancelQuestion};
}

void RunCancelTest::CancelAsksFirst() {
  QFETCH(int, answer);
  QFETCH(int, delayMs);
  QFETCH(int, runState);
  QFETCH(QStringList, messages);
  HeldRun held(delayMs);
  StandinWindow& run = held.run;
  QTRY_VERIFY_WITH_TIMEOUT(held.FirstCompanyDone(), 10000);

  run.window->messages.answers = {answer};
  run->btnCancel->click();
  const ShownMessage& asked = run.window->messages.shown.at(0);
  QCOMPARE(asked.caption, QStringLiteral(u"中断確認"));
  QCOMPARE(asked.flags, 0x40024u);
  // The window stays running either way until the worker has stopped.
  QVERIFY(run.Running());
  QCOMPARE(run->RunState, answer == mb::kIdYes ? run_state::kCancelled : run_state::kStarted);

  // Yes gives up the held page at once.
  const int timeoutMs = answer == mb::kIdYes ? 3000 : 20000;
  QTRY_VERIFY_WITH_TIMEOUT(run.Idle(), timeoutMs);
  QCOMPARE(run->RunState, runState);
  QCOMPARE(Texts(run.window->messages.shown), messages);
  QVERIFY(QApplication::overrideCursor() == nullptr);

  const CsvContent csv = ReadCsv(held.path);
  QVERIFY(csv.wholeLines);
  if (answer == mb::kIdYes) {
    QCOMPARE(csv.rows.size(), std::size_t{1});  // The line written before the cancel.
    // The status line tells what the file keeps and how to go on.
    QCOMPARE(run->lblStatus->text(),
             QStringLiteral(u"中断しました：1件を保存済み（同じファイルを選ぶと再開できます）"));
  } else {
    QCOMPARE(LicencesInRows(csv), LicencesServed(run.standin.Stats()));
  }
  QVERIFY(!std::filesystem::exists(run.sandbox.DbDir() / "tmp.dat"));
}

void RunCancelTest::SecondCancelLetsGoOfTheStoppingWorker_data() {
  QTest::addColumn<bool>("thenClose");
  QTest::newRow("then Start waits for the worker") << false;
  QTest::newRow("then closing waits for the worker") << true;
}

void RunCancelTest::SecondCancelLetsGoOfTheStoppingWorker() {
  QFETCH(bool, thenClose);
  HeldRun held(30000);
  StandinWindow& run = held.run;
  TFrmMain& form = *run;
  QTRY_VERIFY_WITH_TIMEOUT(held.FirstCompanyDone(), 10000);

  run.window->messages.answers = {mb::kIdYes};
  form.btnCancel->click();
  form.btnCancel->click();  // Before the worker could report its end.
  QCOMPARE(form.RunState, run_state::kCancelled);
  QVERIFY(form.FThread == nullptr);
  QVERIFY(form.WorkerAlive());
  // Idle at once, without a message; only Start waits for the worker.
  QVERIFY(!form.btnCancel->isEnabled());
  QVERIFY(form.lstArea->isEnabled() && form.lstCtgr->isEnabled());
  QVERIFY(!form.btnAction->isEnabled());
  // What the file keeps is known once the worker has stopped.
  QCOMPARE(form.lblStatus->text(), QStringLiteral(u"中断しました"));
  QCOMPARE(run.window->messages.shown.size(), 1);
  form.btnActionClick();
  QCOMPARE(run.window->dialog.asked.size(), 1);  // No second run.

  if (thenClose) {
    QVERIFY(!form.close());
    QCOMPARE(form.lblStatus->text(), QStringLiteral(u"終了しています…"));
    QVERIFY(!form.TerminateRequested());
    QVERIFY(!held.SettingsSaved());
    QTRY_VERIFY_WITH_TIMEOUT(form.TerminateRequested(), 3000);
    QVERIFY(held.SettingsSaved());
  } else {
    QTRY_VERIFY_WITH_TIMEOUT(form.btnAction->isEnabled(), 3000);
    QVERIFY(run.Idle());
  }
  // The worker's end changed nothing else.
  QVERIFY(!form.WorkerAlive());
  QCOMPARE(run.window->messages.shown.size(), 1);
  QCOMPARE(form.lblStatus->text(),
           thenClose ? QStringLiteral(u"終了しています…")
                     : QStringLiteral(
                           u"中断しました：1件を保存済み（同じファイルを選ぶと再開できます）"));
  QCOMPARE(form.prgBar->value(), 0);
  QCOMPARE(form.RunState, run_state::kCancelled);
  QVERIFY(held.FileHoldsTheFirstCompanyOnly());
}

void RunCancelTest::CloseConfirmedEndsTheProgramOnceTheWorkerStopped() {
  HeldRun held(30000);
  StandinWindow& run = held.run;
  TFrmMain& form = *run;
  QTRY_VERIFY_WITH_TIMEOUT(held.FirstCompanyDone(), 10000);

  run.window->messages.answers = {mb::kIdYes};
  bool workerAliveAtClose = false;
  QTimer::singleShot(0, &form, [&] {
    QVERIFY(!form.close());
    workerAliveAtClose = form.WorkerAlive();
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  // The program's own message loop, which the close must end.
  QCOMPARE(QApplication::exec(), 0);
  guard.stop();

  QVERIFY(workerAliveAtClose);
  QVERIFY(form.TerminateRequested());
  QVERIFY(!form.WorkerAlive());
  QVERIFY(TThread::WaitForAllThreads(std::chrono::seconds(2)));
  QCOMPARE(form.RunState, run_state::kCloseStopping);
  QCOMPARE(Texts(run.window->messages.shown), QStringList{kCloseQuestion});
  QVERIFY(held.SettingsSaved());
  QVERIFY(form.isVisible());  // The program's end takes the window down.

  QVERIFY(held.FileHoldsTheFirstCompanyOnly());
  QVERIFY(!std::filesystem::exists(run.sandbox.DbDir() / "tmp.dat"));
}

void RunCancelTest::CloseDeclinedLetsTheRunGoOn() {
  HeldRun held(300);
  StandinWindow& run = held.run;
  QTRY_VERIFY_WITH_TIMEOUT(held.FirstCompanyDone(), 10000);

  run.window->messages.answers = {mb::kIdNo};
  QVERIFY(!run->close());
  QVERIFY(run.Running());
  QCOMPARE(run->RunState, run_state::kStarted);

  QTRY_VERIFY_WITH_TIMEOUT(run.Idle(), 20000);
  QCOMPARE(Texts(run.window->messages.shown), (QStringList{kCloseQuestion, kDone}));
  QVERIFY(!run->TerminateRequested());
  QVERIFY(!held.SettingsSaved());
  QCOMPARE(LicencesInRows(ReadCsv(held.path)), LicencesServed(run.standin.Stats()));
}

void RunCancelTest::CancelAfterConfirmedCloseStillWaitsForTheWorker() {
  HeldRun held(30000);
  StandinWindow& run = held.run;
  TFrmMain& form = *run;
  QTRY_VERIFY_WITH_TIMEOUT(held.FirstCompanyDone(), 10000);

  run.window->messages.answers = {mb::kIdYes};
  QVERIFY(!form.close());
  QCOMPARE(form.RunState, run_state::kCloseStopping);
  QVERIFY(form.btnCancel->isEnabled());
  form.btnCancel->click();
  QVERIFY(form.FThread == nullptr);
  QVERIFY(!form.btnCancel->isEnabled());
  // The program ends, with the settings saved, only once the worker stopped.
  QVERIFY(!form.TerminateRequested());
  QVERIFY(!held.SettingsSaved());
  QTRY_VERIFY_WITH_TIMEOUT(form.TerminateRequested(), 3000);
  QVERIFY(held.SettingsSaved());
  QVERIFY(!form.WorkerAlive());
  QCOMPARE(run.window->messages.shown.size(), 1);
  QVERIFY(held.FileHoldsTheFirstCompanyOnly());
}

void RunCancelTest::CloseAnsweredAfterTheRunEndedIsIgnored() {
  HeldRun held(300);
  StandinWindow& run = held.run;
  QTRY_VERIFY_WITH_TIMEOUT(held.FirstCompanyDone(), 10000);

  // The run comes to its end while the close question is still up; the
  // question is closed and a late Yes does nothing.
  run.window->messages.answers = {mb::kIdNo, mb::kIdYes};
  bool endedMeanwhile = false;
  run.window->messages.whileShown = [&](const ShownMessage& shown) {
    if (shown.text == kCloseQuestion) {
      endedMeanwhile = QTest::qWaitFor([&] { return run.Idle(); }, 20000);
    }
  };
  QVERIFY(!run->close());
  QVERIFY(endedMeanwhile);
  QCOMPARE(Texts(run.window->messages.shown), (QStringList{kCloseQuestion, kDone}));
  QCOMPARE(run.window->messages.closeOpenCalls, 1);
  QVERIFY(run.Idle());
  QCOMPARE(run->RunState, run_state::kStarted);
  QVERIFY(!run->TerminateRequested());
  QVERIFY(!held.SettingsSaved());
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::RunCancelTest)
#include "run_cancel_test.moc"
