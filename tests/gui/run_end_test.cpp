// btnCancelClick by run state, running flag and the worker's result, on a
// window put into the running state by hand: every branch of the Cancel
// handler and every ending, without a worker or a service.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "app/run_state.h"
#include "gui_support.h"

namespace orvane::test {
namespace {

// Running means the run goes on with Cancel enabled. Idle means the run ended with Start and the
// area list enabled. Ended means the program was asked to end and the settings were saved, with
// neither button enabled.
enum class After { Running, Idle, Ended };
// Rows with kNoAnswer set no answers, so any message shown gets the stub's default.
constexpr int kNoAnswer = 0;
// The status the test writes before the click. A row that expects it back shows that Cancel left
// the status line alone.
const QString kRunning = QStringLiteral(u"東京都 : 全業種 - 1/2件");
const QString kClosing = QStringLiteral(u"終了しています…");

}  // namespace

class RunEndTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void CancelActsByRunState_data();
  void CancelActsByRunState();
};

void RunEndTest::CancelActsByRunState_data() {
  QTest::addColumn<int>("runState");
  QTest::addColumn<bool>("threadRunning");
  QTest::addColumn<int>("harvestResult");
  QTest::addColumn<QString>("failureDetail");  // The worker's account of a failure.
  QTest::addColumn<int>("answer");
  QTest::addColumn<int>("runStateAfter");
  QTest::addColumn<QString>("message");  // Empty: none.
  QTest::addColumn<QString>("caption");
  QTest::addColumn<unsigned>("flags");
  QTest::addColumn<int>("after");
  // The status line from the end's message on; kRunning and kClosing: as
  // the run or the close has it.
  QTest::addColumn<QString>("status");

  const QString ask = QStringLiteral(u"取得処理を中断します。\nよろしいですか？");
  const QString askCaption = QStringLiteral(u"中断確認");
  const QString error = QStringLiteral("Error");
  const QString serviceFailure = QStringLiteral(
      u"サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。");
  // Given as the failure detail. The CSV-create row passes it too but expects a message without
  // it.
  const QString certificate = QStringLiteral(u"SSL証明書を確認できませんでした (60)");
  // Appended to the temp-file message, whose text already ends in a newline.
  const QString tempFileFull = QStringLiteral(u"/ｄ/db/tmp.dat: No space left on device");
  using namespace run_state;

  // Both running rows ask first and keep the run and its worker. Only Yes moves the state to
  // kCancelled and tells the worker to stop.
  QTest::newRow("running, Cancel answered No")
      << kStarted << true << 0 << QString() << mb::kIdNo << kStarted << ask << askCaption
      << 0x40024u << int(After::Running) << kRunning;
  QTest::newRow("running, Cancel answered Yes")
      << kStarted << true << 0 << QString() << mb::kIdYes << kCancelled << ask << askCaption
      << 0x40024u << int(After::Running) << kRunning;
  // With the worker stopped and the state still kStarted, the result picks the ending. Result 0
  // means nothing was found and clears the status line.
  QTest::newRow("finished, nothing written")
      << kStarted << false << 0 << QString() << kNoAnswer << kNothingFound
      << QStringLiteral(u"該当する業者情報は見つかりませんでした。") << QStringLiteral(u"検索終了")
      << 0x40040u << int(After::Idle) << QString();
  // Result 1 is the only ending with this caption, and so the only row where the window beeps and
  // asks for attention.
  QTest::newRow("finished, companies written")
      << kStarted << false << 1 << QString() << kNoAnswer << kStarted
      << QStringLiteral(u"業者情報の取得が完了しました。\n保存したファイルを開きますか？")
      << QStringLiteral(u"処理確認") << 0x40124u << int(After::Idle) << QString();
  // The count in the status comes from the kept outcome: 1234 lines show as "1,234".
  QTest::newRow("finished by the service's failure")
      << kStarted << false << 2 << QString() << kNoAnswer << kServiceFailure << serviceFailure
      << error << 0x40040u << int(After::Idle)
      << QStringLiteral(u"接続できずに中止：1,234件を保存済み（後で同じファイルで再開できます）");
  // The worker's cause follows the fixed text after one newline.
  QTest::newRow("finished by the service's failure, with its cause")
      << kStarted << false << 2 << certificate << kNoAnswer << kServiceFailure
      << serviceFailure + u'\n' + certificate << error << 0x40040u << int(After::Idle)
      << QStringLiteral(u"接続できずに中止：1,234件を保存済み（後で同じファイルで再開できます）");
  // Unlike the other failures, this status line carries no count.
  QTest::newRow("finished, the CSV file not created")
      << kStarted << false << 3 << certificate << kNoAnswer << kCsvCreateFailure
      << QStringLiteral(
             u"CSVファイルを作成できませんでした。\n\n"
             u"保存先のフォルダーと書き込みの権限を確認してください。")
      << error << 0x40040u << int(After::Idle)
      << QStringLiteral(u"CSVファイルを作成できませんでした");
  QTest::newRow("finished, writing the CSV file failed")
      << kStarted << false << 4 << QString() << kNoAnswer << kCsvWriteFailure
      << QStringLiteral(
             u"CSVファイルに書き込めなかったため、取得処理を中止しました。\n\n"
             u"それまでに書き込んだ業者情報はファイルに残っています。"
             u"ディスクの空き容量を確認してください。")
      << error << 0x40040u << int(After::Idle)
      << QStringLiteral(u"書き込めずに中止：1,234件を保存済み（空きを確認後に再開できます）");
  QTest::newRow("finished by an unexpected error")
      << kStarted << false << 5 << QString() << kNoAnswer << kUnexpectedFailure
      << QStringLiteral(
             u"予期しないエラーのため、取得処理を中止しました。\n"
             u"それまでに取得した業者情報はファイルに残っています。")
      << error << 0x40040u << int(After::Idle)
      << QStringLiteral(u"エラーで中止：1,234件を保存済み（同じファイルを選ぶと再開できます）");
  QTest::newRow("finished, the temporary file not written")
      << kStarted << false << 6 << tempFileFull << kNoAnswer << kTempFileFailure
      << QStringLiteral(
             u"一時ファイルを書き込めませんでした。"
             u"空き容量と書き込み権限を確認してください。\n") +
             tempFileFull
      << error << 0x40040u << int(After::Idle)
      << QStringLiteral(u"書き込めずに中止：1,234件を保存済み（空きを確認後に再開できます）");
  // Counts of 1234 lines and 1234567 hits: see CancelActsByRunState.
  QTest::newRow("finished with companies left out")
      << kStarted << false << 7 << QString() << kNoAnswer << kIncompleteRun
      << QStringLiteral(
             u"一部の業者情報を取得できませんでした（取得 1,234件／該当 1,234,567件）。"
             u"ログを確認してください。\nログ（英語）：/ｄ/log/run.log")
      << error << 0x40040u << int(After::Idle)
      << QStringLiteral(u"一部未取得：1,234件を保存済み（同じファイルで残りを取得できます）");
  QTest::newRow("stopped by the service's human check")
      << kStarted << false << 8 << QString() << kNoAnswer << kHumanCheckStop
      << QStringLiteral(
             u"サービスから確認画面が返されたため、取得処理を中止しました。"
             u"時間を置いてから再度実行してください。")
      << error << 0x40040u << int(After::Idle)
      << QStringLiteral(u"確認画面で中止：1,234件を保存済み（後で同じファイルで再開できます）");
  // Cancelled with the worker stopped: no message is shown, and the status tells how many lines
  // were saved.
  QTest::newRow("cancelled, the worker stopped")
      << kCancelled << false << 1 << QString() << kNoAnswer << kCancelled << QString() << QString()
      << 0u << int(After::Idle)
      << QStringLiteral(u"中断しました：1,234件を保存済み（同じファイルを選ぶと再開できます）");
  // Cancelled while the running flag is still set: a second Cancel lets go of the worker at once.
  // The status has no count because the worker has not reported yet.
  QTest::newRow("cancelled, Cancel pressed again")
      << kCancelled << true << 1 << QString() << kNoAnswer << kCancelled << QString() << QString()
      << 0u << int(After::Idle) << QStringLiteral(u"中断しました");
  // Confirming a close while the worker runs moves the state to kCloseStopping and tells the
  // worker to stop. The run stays on with the closing status.
  QTest::newRow("close confirmed, the worker running")
      << kCloseRequested << true << 1 << QString() << kNoAnswer << kCloseStopping << QString()
      << QString() << 0u << int(After::Running) << kClosing;
  // With the running flag clear, a confirmed close ends the program at once. The state and the
  // status line stay as they were.
  QTest::newRow("close confirmed, the worker stopped")
      << kCloseRequested << false << 1 << QString() << kNoAnswer << kCloseRequested << QString()
      << QString() << 0u << int(After::Ended) << kRunning;
  QTest::newRow("closing, the worker stopped")
      << kCloseStopping << false << 1 << QString() << kNoAnswer << kCloseStopping << QString()
      << QString() << 0u << int(After::Ended) << kRunning;
  // Here Cancel during closing ends the program although FThreadRunning is set. The worker object
  // was never started.
  QTest::newRow("closing, Cancel pressed")
      << kCloseStopping << true << 1 << QString() << kNoAnswer << kCloseStopping << QString()
      << QString() << 0u << int(After::Ended) << kRunning;
}

// Each row sets the window up by hand as if running, clicks Cancel once, and checks the same list
// of results.
void RunEndTest::CancelActsByRunState() {
  QFETCH(int, runState);
  QFETCH(bool, threadRunning);
  QFETCH(int, harvestResult);
  QFETCH(QString, failureDetail);
  QFETCH(int, answer);
  QFETCH(int, runStateAfter);
  QFETCH(QString, message);
  QFETCH(QString, caption);
  QFETCH(unsigned, flags);
  QFETCH(int, after);
  QFETCH(QString, status);
  // Declared before the window so it is destroyed after it, which keeps FThread pointing at a live
  // object for as long as the window exists.
  std::unique_ptr<TThread> worker;  // Held by the window; never started.
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  // A worker that is made but never started. FThread points to it so that Cancel has one to stop
  // or let go.
  worker = window.workers.Create(form, {}, {});
  form.FThread = worker.get();
  form.SetRunningControls(true);
  form.lblStatus->setText(kRunning);
  // The state, the running flag and the result together choose Cancel's branch.
  form.RunState = runState;
  form.FThreadRunning = threadRunning;
  form.FHarvestResult = harvestResult;
  RunOutcome outcome;
  outcome.result = harvestResult;
  outcome.cause = Sj(failureDetail);
  // With these counts the messages show "1,234" and "1,234,567", and the incomplete-run message
  // ends with logFile's path.
  outcome.lines = 1234;
  outcome.hits = 1234567;
  outcome.resumable = true;
  outcome.logFile = QStringLiteral(u"/ｄ/log/run.log").toStdString();
  form.KeepOutcome(outcome);
  // Only rows whose Cancel asks a question set an answer.
  if (answer != kNoAnswer) window.messages.answers = {answer};
  QString statusWhileShown;
  // Records the status at the moment a message is up, so Idle rows can check it was already final
  // by then.
  window.messages.whileShown = [&](const ShownMessage&) {
    statusWhileShown = form.lblStatus->text();
  };

  form.btnCancel->click();

  QCOMPARE(form.RunState, runStateAfter);
  // A run that stays on keeps its worker, told to stop when the state
  // moved on (cancel or close confirmed); every ending lets go of it.
  const bool stays = after == int(After::Running);
  // Worked example: "close confirmed, the worker running" goes from kCloseRequested to
  // kCloseStopping and stays, so the worker is kept and told to stop. "running, Cancel answered
  // No" stays with its state unchanged, so Terminated is false.
  QCOMPARE(form.FThread == worker.get(), stays);
  QCOMPARE(form.FThread == nullptr, !stays);
  QCOMPARE(worker->Terminated(), stays && runStateAfter != runState);
  // Only a run that found companies sounds and asks for attention.
  const int signals = caption == QStringLiteral(u"処理確認") ? 1 : 0;
  QCOMPARE(window.attention.beeps, signals);
  QCOMPARE(window.attention.requests, signals);
  if (message.isEmpty()) {
    QVERIFY(window.messages.shown.isEmpty());
  } else {
    QCOMPARE(window.messages.shown.size(), 1);
    QCOMPARE(window.messages.shown[0].text, message);
    QCOMPARE(window.messages.shown[0].caption, caption);
    QCOMPARE(window.messages.shown[0].flags, flags);
    // The message's end is in the status line already, never the text of
    // a run that goes on.
    if (after == int(After::Idle)) QCOMPARE(statusWhileShown, status);
  }
  QVERIFY(window.opener.opened.isEmpty());  // The default answer is No.

  const bool ended = after == int(After::Ended);
  // Only Ended rows request the program's end.
  QCOMPARE(form.TerminateRequested(), ended);
  // The selection is saved when, and only when, the program ends.
  QCOMPARE(sandbox.ReadIni().has_value(), ended);
  // Each After value enables exactly one group: Cancel when running, Start and the area list when
  // idle, and neither when ended.
  QCOMPARE(form.btnCancel->isEnabled(), after == int(After::Running));
  QCOMPARE(form.btnAction->isEnabled(), after == int(After::Idle));
  QCOMPARE(form.lstArea->isEnabled(), after == int(After::Idle));
  QCOMPARE(form.lblStatus->text(), status);
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::RunEndTest)
#include "run_end_test.moc"
