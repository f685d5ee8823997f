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

const QString kCancelQuestion = QStringLiteral(u"取得処理を中断します。\nよろしいですか？");
const QString kCloseQuestion = QStringLiteral(u"取得処理の実行中ですが終了しますか？");
const QString kDone =
    QStringLiteral(u"業者情報の取得が完了しました。\n保存したファイルを開きますか？");
const QString kClosing = QStringLiteral(u"終了しています…");
const QString kCannotStart =
    QStringLiteral(u"予期しないエラーのため、取得処理を開始できませんでした。");

// True only when all five controls are in their idle state: Start enabled, Cancel disabled, and
// the area list, area combo and category checkbox enabled. Any one of them left as a run sets it
// makes this false.
bool Idle(TFrmMain& form) {
  return form.btnAction->isEnabled() && !form.btnCancel->isEnabled() && form.lstArea->isEnabled() &&
         form.cmbArea->isEnabled() && form.chkCtgr->isEnabled();
}

// Keeps each message's text in the order shown, so a list compare checks both which messages came
// and their order. Captions and flags are checked separately where they matter.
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
  void QuestionAnsweredAfterTheRunEndedIsIgnored_data();
  void QuestionAnsweredAfterTheRunEndedIsIgnored();
  void ClosingWaitsForTheWorkerAndSaysSo();
  void AltRAndAltCPressTheButtons();
};

// Both rows make Start fail after the save dialog was answered once. In one the worker cannot be
// created; in the other its thread cannot be started.
void RunControlTest::StartThatFailsLeavesTheWindowAsItWas_data() {
  QTest::addColumn<bool>("inCreate");
  QTest::addColumn<QString>("reason");
  QTest::addColumn<int>("dialogs");  // Save dialogs shown before the failure.
  QTest::newRow("the worker cannot be made")
      << true << QStringLiteral("iconv cannot convert from UTF-8 to CP932") << 1;
  // Built only for its what() text, which the row expects after the start-failure message. The
  // test hands the same word "thread" to startThrows.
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
  // Scripted workers end only when the test calls Release. Each row arms just one of createThrows
  // and startThrows.
  window.UseScriptedWorkers();
  (inCreate ? window.workers.createThrows : window.workers.startThrows) =
      inCreate ? reason.toStdString() : "thread";
  // Left by an earlier run that failed.
  form.RunState = run_state::kServiceFailure;
  form.FHarvestResult = kServiceFailed;
  const QString lastPath = form.SaveFilePath();
  const QString status = form.lblStatus->text();

  form.btnAction->click();
  // The reason follows the fixed start-failure text after one newline, all in a single error
  // message.
  QCOMPARE(Texts(window.messages.shown), QStringList{kCannotStart + u'\n' + reason});
  QCOMPARE(window.messages.shown[0].caption, QStringLiteral("Error"));
  QCOMPARE(window.messages.shown[0].flags, 0x40040u);
  QCOMPARE(window.dialog.asked.size(), dialogs);
  // started stays 0 because the worker never ran, so every control below must be back in its idle
  // state.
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
  // With both throws cleared, the same window starts a worker at once. This shows the failure left
  // nothing that blocks a later run.
  form.btnAction->click();
  QCOMPARE(window.workers.started, 1);
  QVERIFY(form.btnCancel->isEnabled());
  window.workers.Release();
  // QTRY_VERIFY keeps the event loop turning, which lets the released worker's end reach the
  // window.
  QTRY_VERIFY(Idle(form));
  QCOMPARE(form.RunState, run_state::kStarted);
  // With no run going, close is accepted at once and the settings file is written.
  QVERIFY(form.close());
  QVERIFY(sandbox.ReadIni().has_value());
}

void RunControlTest::QuestionAnsweredAfterTheRunEndedIsIgnored_data() {
  QTest::addColumn<bool>("close");
  QTest::newRow("Cancel") << false;
  QTest::newRow("close") << true;
}

void RunControlTest::QuestionAnsweredAfterTheRunEndedIsIgnored() {
  QFETCH(bool, close);
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  window.UseScriptedWorkers();
  form.btnAction->click();
  QVERIFY(form.btnCancel->isEnabled());

  // While the question is up the worker ends with companies written: the
  // completion question comes (No), then the late Yes.
  const QString question = close ? kCloseQuestion : kCancelQuestion;
  // Answers are used as each message returns. The completion question, opened inside the question
  // that is still up, returns first and takes No.
  window.messages.answers = {mb::kIdNo, mb::kIdYes};
  bool endedMeanwhile = false;
  // Runs while any message is up, but acts only for the tested question. It releases the worker
  // and turns events for up to 5 s until the window is idle, so the run ends underneath the open
  // question.
  window.messages.whileShown = [&](const ShownMessage& shown) {
    if (shown.text != question) return;
    window.workers.Release();
    endedMeanwhile = QTest::qWaitFor([&] { return Idle(form); }, 5000);
  };
  if (close) {
    QVERIFY(!form.close());
  } else {
    form.btnCancel->click();
  }
  QVERIFY(endedMeanwhile);
  QCOMPARE(Texts(window.messages.shown), (QStringList{question, kDone}));
  // A count of 1 shows the question that was still open got closed once when the run ended.
  QCOMPARE(window.messages.closeOpenCalls, 1);
  QVERIFY(Idle(form));
  // The late Yes changes nothing: the state stays kStarted, no end is requested, no settings are
  // written and the status line stays empty.
  QCOMPARE(form.RunState, run_state::kStarted);
  QVERIFY(!form.TerminateRequested());
  QVERIFY(!sandbox.ReadIni().has_value());
  QCOMPARE(form.lblStatus->text(), QString());
}

void RunControlTest::ClosingWaitsForTheWorkerAndSaysSo() {
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  window.UseScriptedWorkers();
  window.workers.stopsWhenAsked = false;  // It takes its time to stop.
  form.btnAction->click();
  // A waiting close shows the closing status and a wait cursor. No end has been requested yet and
  // no settings file has been written.
  const auto waitingToClose = [&] {
    return form.lblStatus->text() == kClosing && QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor &&
           !form.TerminateRequested() && !sandbox.ReadIni().has_value();
  };

  window.messages.answers = {mb::kIdYes};
  // A confirmed close does not close the window. It moves the state to kCloseStopping and keeps
  // Cancel enabled.
  QVERIFY(!form.close());
  QCOMPARE(form.RunState, run_state::kCloseStopping);
  QVERIFY(waitingToClose());
  QVERIFY(form.btnCancel->isEnabled());

  // Asked again and confirmed: 6 becomes 5, and Cancel's click makes it 6
  // again, still waiting for the same worker.
  window.messages.answers = {mb::kIdYes};
  QVERIFY(!form.close());
  QCOMPARE(form.RunState, run_state::kCloseStopping);
  QVERIFY(form.btnCancel->isEnabled());
  QVERIFY(waitingToClose());

  // Cancel lets go of the worker; the program still waits for it, and a
  // further close asks nothing.
  form.btnCancel->click();
  // Cancel drops the window's pointer to the worker and disables itself, yet the program keeps
  // waiting.
  QVERIFY(form.FThread == nullptr);
  QVERIFY(!form.btnCancel->isEnabled());
  // This close shows no question; the list below still holds only the two earlier ones.
  QVERIFY(!form.close());
  QVERIFY(waitingToClose());
  QCOMPARE(Texts(window.messages.shown), (QStringList{kCloseQuestion, kCloseQuestion}));

  window.workers.Release();
  // The program ends only after the worker does. The settings are then saved with their [Config]
  // section and the cursor is restored.
  QTRY_VERIFY(form.TerminateRequested());
  QVERIFY(sandbox.ReadIni().value_or("").find("[Config]") != std::string::npos);
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QCOMPARE(window.messages.shown.size(), 2);
}

void RunControlTest::AltRAndAltCPressTheButtons() {
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  // The window must be active for the Alt sequences to reach its buttons. Focus goes to the
  // category list so that no button has it.
  QApplication::setActiveWindow(&form);
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.lstCtgr->setFocus();

  // The button clicks itself a moment later, as a mnemonic does.
  // Nothing ticked: Start's first check answers.
  QTest::keySequence(&form, QKeySequence(Qt::ALT | Qt::Key_R));
  QTRY_COMPARE(Texts(window.messages.shown),
               QStringList{QStringLiteral(u"都道府県は１つ以上を選択してください。")});

  window.UseScriptedWorkers();
  QTest::keySequence(&form, QKeySequence(Qt::ALT | Qt::Key_R));
  QTRY_COMPARE(window.workers.started, 1);
  // No to the cancel question keeps the run going until the worker is released.
  window.messages.answers = {mb::kIdNo};
  QTest::keySequence(&form, QKeySequence(Qt::ALT | Qt::Key_C));
  QTRY_COMPARE(window.messages.shown.last().text, kCancelQuestion);

  window.workers.Release();
  QTRY_VERIFY(Idle(form));
  const qsizetype shown = window.messages.shown.size();
  QTest::keySequence(&form, QKeySequence(Qt::ALT | Qt::Key_C));  // Cancel is disabled now.
  // The wait gives a delayed click time to land. An unchanged message count shows the disabled
  // Cancel ignored Alt+C.
  QTest::qWait(300);
  QCOMPARE(window.messages.shown.size(), shown);
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::RunControlTest)
#include "run_control_test.moc"
