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

enum class After { Running, Idle, Ended };
constexpr int kNoAnswer = 0;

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
  QTest::addColumn<int>("answer");
  QTest::addColumn<int>("runStateAfter");
  QTest::addColumn<QString>("message");  // Its beginning; empty: none.
  QTest::addColumn<QString>("caption");
  QTest::addColumn<unsigned>("flags");
  QTest::addColumn<int>("after");

  const QString ask = QStringLiteral(u"取得処理を中断します。\nよろしいですか？");
  const QString askCaption = QStringLiteral(u"中断確認");
  const QString error = QStringLiteral("Error");
  using namespace run_state;

  QTest::newRow("running, Cancel answered No")
      << kStarted << true << 0 << mb::kIdNo << kStarted << ask << askCaption << 0x40024u
      << int(After::Running);
  QTest::newRow("running, Cancel answered Yes")
      << kStarted << true << 0 << mb::kIdYes << kCancelled << ask << askCaption << 0x40024u
      << int(After::Running);
  QTest::newRow("finished, nothing written")
      << kStarted << false << 0 << kNoAnswer << kNothingFound
      << QStringLiteral(u"該当する業者情報は見つかりませんでした。") << QStringLiteral(u"検索終了")
      << 0x40040u << int(After::Idle);
  QTest::newRow("finished, companies written")
      << kStarted << false << 1 << kNoAnswer << kStarted
      << QStringLiteral(u"業者情報の取得が完了しました。\n保存したファイルを開きますか？")
      << QStringLiteral(u"処理確認") << 0x40124u << int(After::Idle);
  QTest::newRow("finished by the service's failure")
      << kStarted << false << 2 << kNoAnswer << kServiceFailure
      << QStringLiteral(u"サイトへのアクセスができませんでした。\r\n") << error << 0x40040u
      << int(After::Idle);
  QTest::newRow("finished, the CSV file not created")
      << kStarted << false << 3 << kNoAnswer << kCsvCreateFailure
      << QStringLiteral(u"CSVファイルを作成できませんでした。") << error << 0x40040u
      << int(After::Idle);
  QTest::newRow("finished, writing the CSV file failed")
      << kStarted << false << 4 << kNoAnswer << kCsvWriteFailure
      << QStringLiteral(u"CSVファイルに書き込めなかったため、取得処理を中止しました。") << error
      << 0x40040u << int(After::Idle);
  QTest::newRow("finished by an unexpected error")
      << kStarted << false << 5 << kNoAnswer << kUnexpectedFailure
      << QStringLiteral(u"予期しないエラーのため、取得処理を中止しました。") << error << 0x40040u
      << int(After::Idle);
  QTest::newRow("cancelled, the worker stopped")
      << kCancelled << false << 1 << kNoAnswer << kCancelled << QString() << QString() << 0u
      << int(After::Idle);
  QTest::newRow("cancelled, Cancel pressed again")
      << kCancelled << true << 1 << kNoAnswer << kCancelled << QString() << QString() << 0u
      << int(After::Idle);
  QTest::newRow("close confirmed, the worker running")
      << kCloseRequested << true << 1 << kNoAnswer << kCloseStopping << QString() << QString() << 0u
      << int(After::Running);
  QTest::newRow("close confirmed, the worker stopped")
      << kCloseRequested << false << 1 << kNoAnswer << kCloseRequested << QString() << QString()
      << 0u << int(After::Ended);
  QTest::newRow("closing, the worker stopped")
      << kCloseStopping << false << 1 << kNoAnswer << kCloseStopping << QString() << QString() << 0u
      << int(After::Ended);
  QTest::newRow("closing, Cancel pressed")
      << kCloseStopping << true << 1 << kNoAnswer << kCloseStopping << QString() << QString() << 0u
      << int(After::Ended);
}

void RunEndTest::CancelActsByRunState() {
  QFETCH(int, runState);
  QFETCH(bool, threadRunning);
  QFETCH(int, harvestResult);
  QFETCH(int, answer);
  QFETCH(int, runStateAfter);
  QFETCH(QString, message);
  QFETCH(QString, caption);
  QFETCH(unsigned, flags);
  QFETCH(int, after);
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  form.SetRunningControls(true);
  form.lblStatus->setText(QStringLiteral(u"東京都 : 全業種 - 1/2件"));
  form.RunState = runState;
  form.FThreadRunning = threadRunning;
  form.FHarvestResult = harvestResult;
  if (answer != kNoAnswer) window.messages.answers = {answer};

  form.btnCancel->click();

  QCOMPARE(form.RunState, runStateAfter);
  QVERIFY(form.FThread == nullptr);
  if (message.isEmpty()) {
    QVERIFY(window.messages.shown.isEmpty());
  } else {
    QCOMPARE(window.messages.shown.size(), 1);
    QVERIFY2(window.messages.shown[0].text.startsWith(message),
             qPrintable(window.messages.shown[0].text));
    QCOMPARE(window.messages.shown[0].caption, caption);
    QCOMPARE(window.messages.shown[0].flags, flags);
  }
  QVERIFY(window.opener.opened.isEmpty());  // The default answer is No.

  const bool ended = after == int(After::Ended);
  QCOMPARE(form.TerminateRequested(), ended);
  // The selection is saved when, and only when, the program ends.
  QCOMPARE(sandbox.ReadIni().has_value(), ended);
  QCOMPARE(form.btnCancel->isEnabled(), after == int(After::Running));
  QCOMPARE(form.btnAction->isEnabled(), after == int(After::Idle));
  QCOMPARE(form.lstArea->isEnabled(), after == int(After::Idle));
  if (after == int(After::Idle)) QCOMPARE(form.lblStatus->text(), QString());
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::RunEndTest)
#include "run_end_test.moc"
