// What the window does once a run has ended complete: the comparison with
// the last harvest of the selection, told in the status line, the change
// file beside the CSV file, and a history that cannot be written told once.
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "report/after_harvest.h"
#include "report/change_file.h"
#include "report/harvest_history.h"
#include "standin_window.h"
#include "web/cp932.h"
#include "web/text_file.h"

namespace orvane::test {

class AfterRunTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void TwoRunsLeaveTheChangeFileAndTheSentence();
  void AHistoryThatCannotBeWrittenIsToldOnce();
  void ReuseDaysRefreshesFromTheHistory();
};

namespace {

const QString kQuestion =
    QStringLiteral(u"業者情報の取得が完了しました。\n保存したファイルを開きますか？");

// Runs the ticked selection into `name` in the sandbox, to its end.
bool RunInto(StandinWindow& run, const QString& name) {
  run.Start(run.PathOf(name));
  return QTest::qWaitFor([&] { return run.Idle(); }, 20000);
}

}  // namespace

void AfterRunTest::TwoRunsLeaveTheChangeFileAndTheSentence() {
  StandinWindow run;
  TFrmMain& form = *run;
  run.Tick({kTokyo}, {kGeneralBuilding});
  QVERIFY(RunInto(run, QStringLiteral(u"東京_11月.csv")));
  QVERIFY2(form.lblStatus->text().startsWith(QStringLiteral(u"完了：")),
           qPrintable(form.lblStatus->text()));
  QVERIFY2(form.lblStatus->text().endsWith(u'・' + QString::fromStdString(FirstHarvestText())),
           qPrintable(form.lblStatus->text()));
  const std::filesystem::path first = run.PathOf(QStringLiteral(u"東京_11月.csv")).toStdString();
  QVERIFY(!std::filesystem::exists(ChangeFilePath(first)));

  // The same selection again: compared with the first, and kept after it.
  QString statusWhileAsked;
  run.window->messages.whileShown = [&](const ShownMessage&) {
    statusWhileAsked = form.lblStatus->text();
  };
  QVERIFY(RunInto(run, QStringLiteral(u"東京_12月.csv")));
  const QString sentence =
      QStringLiteral(u"・前回（%1）から 新規 0社・消滅 0社・変更 0社")
          .arg(QString::fromStdString(DayText(LocalDay(std::chrono::system_clock::now()))));
  QVERIFY2(form.lblStatus->text().startsWith(QStringLiteral(u"完了：")) &&
               form.lblStatus->text().endsWith(sentence),
           qPrintable(form.lblStatus->text()));
  QCOMPARE(statusWhileAsked, form.lblStatus->text());
  QCOMPARE(run.window->messages.shown.size(), 2);  // The question after each run.
  QCOMPARE(run.window->messages.shown[1].text, kQuestion);

  const std::filesystem::path second = run.PathOf(QStringLiteral(u"東京_12月.csv")).toStdString();
  // Nothing changed: the header alone, in the harvest's encoding.
  QCOMPARE(ReadWholeFile(ChangeFilePath(second)), Utf8ToCp932(ChangeFileHeader()).text + "\r\n");
  QCOMPARE(HarvestHistory(form.Folders().historyFolder).List().entries.size(), std::size_t{2});
  QVERIFY(!form.Comparing());
}

void AfterRunTest::AHistoryThatCannotBeWrittenIsToldOnce() {
  StandinWindow run;
  TFrmMain& form = *run;
  // A file where the history's folder would be: made by no one, written by
  // no one, also for root.
  std::ofstream(form.Folders().historyFolder) << "in the way";
  run.Tick({kTokyo}, {kGeneralBuilding});
  QVERIFY(RunInto(run, QStringLiteral("out.csv")));

  const QList<ShownMessage>& shown = run.window->messages.shown;
  QCOMPARE(shown.size(), 2);
  QVERIFY2(shown[0].text.startsWith(QStringLiteral(u"取得の履歴に保存できませんでした（")),
           qPrintable(shown[0].text));
  QVERIFY2(shown[0].text.endsWith(QStringLiteral(u"取得そのものは完了しています。")),
           qPrintable(shown[0].text));
  // Still a complete run: its question, and its summary in the status line.
  QCOMPARE(shown[1].text, kQuestion);
  QVERIFY2(form.lblStatus->text().startsWith(QStringLiteral(u"完了：")),
           qPrintable(form.lblStatus->text()));
}

void AfterRunTest::ReuseDaysRefreshesFromTheHistory() {
  StandinWindow run;
  TFrmMain& form = *run;
  run.Tick({kTokyo}, {kGeneralBuilding});
  QVERIFY(RunInto(run, QStringLiteral("first.csv")));
  const int companies = run.standin.Stats(true).requests["detail"];
  QVERIFY(companies > 0);

  // The same selection with ReuseDays=: every company is unchanged, so no
  // company page is asked for, and the lines are the first run's.
  run.AddServiceSetting("ReuseDays=30");
  QVERIFY(RunInto(run, QStringLiteral("second.csv")));
  QCOMPARE(run.standin.Stats().requests["detail"], 0);
  const QString status = form.lblStatus->text();
  QVERIFY2(status.contains(QStringLiteral(u"（再利用 ")) && !status.contains(u"照合なし"),
           qPrintable(status));
  QCOMPARE(ReadCsv(run.PathOf(QStringLiteral("second.csv"))).rows,
           ReadCsv(run.PathOf(QStringLiteral("first.csv"))).rows);
  // The listed fields went into the history with the entry, not left beside
  // the journal.
  for (const auto& entry : std::filesystem::directory_iterator(form.Folders().journalFolder)) {
    QVERIFY2(entry.path().extension() != ".listed", entry.path().c_str());
  }
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::AfterRunTest)
#include "after_run_test.moc"
