// The workbook from the window: the Excel type of the save dialog (or a
// name ending in .xlsx) runs the harvest into NAME.csv and writes NAME.xlsx
// from it when the run ends, complete or stopped; a workbook that cannot
// be written is told and the CSV file stays.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/csv_target.h"
#include "app/run_state.h"
#include "harvest/company_record.h"
#include "standin_window.h"

namespace orvane::test {
namespace {

const QString kDone =
    QStringLiteral(u"業者情報の取得が完了しました。\n保存したファイルを開きますか？");
const QString kMaking = QStringLiteral(u"Excel ブックを作成しています…");

// Every text the status line was painted with: SetStatus repaints at once.
class StatusHistory final : public QObject {
 public:
  explicit StatusHistory(QLabel& label) : label_(label) { label.installEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && (texts.isEmpty() || texts.last() != label_.text())) {
      texts << label_.text();
    }
    return false;
  }

 private:
  QLabel& label_;
};

QByteArray FirstBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.read(2) : QByteArray();
}

enum class End { Complete, Cancelled, WorkbookFails };

}  // namespace

class RunWorkbookTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void WorkbookIsWrittenWhenTheRunEnds_data();
  void WorkbookIsWrittenWhenTheRunEnds();
};

void RunWorkbookTest::WorkbookIsWrittenWhenTheRunEnds_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("workbookType");
  QTest::addColumn<int>("end");
  QTest::newRow("Excel type, a name without extension: complete, the workbook opened")
      << QStringLiteral(u"東京") << true << int(End::Complete);
  QTest::newRow("a name ending in .xlsx, cancelled: a workbook of what was read")
      << QStringLiteral(u"東京.xlsx") << false << int(End::Cancelled);
  QTest::newRow("a workbook that cannot be written: told, the CSV file opened")
      << QStringLiteral(u"東京.xlsx") << true << int(End::WorkbookFails);
}

void RunWorkbookTest::WorkbookIsWrittenWhenTheRunEnds() {
  QFETCH(QString, typed);
  QFETCH(bool, workbookType);
  QFETCH(int, end);
  const bool cancelled = end == int(End::Cancelled);
  // Cancelled: the second company's page is held back, so that the run
  // is caught with one company in its file.
  StandinWindow run(cancelled ? std::vector<std::string>{"--fault", "detail 2- delay 30000"}
                              : std::vector<std::string>{});
  TFrmMain& form = *run;
  const QString csv = run.PathOf(QStringLiteral(u"東京.csv"));
  const QString xlsx = run.PathOf(QStringLiteral(u"東京.xlsx"));
  // A folder where the workbook is written before it is renamed into place.
  if (end == int(End::WorkbookFails)) QVERIFY(QDir().mkpath(xlsx + QStringLiteral(".part/x")));
  StatusHistory history(*form.lblStatus);
  run.Tick({kTokyo}, {kGeneralBuilding});
  if (workbookType) run.window->dialog.fileType = kWorkbookFilter;
  // Cancel, or open the file (after the message about the workbook).
  run.window->messages.answers = {mb::kIdYes};
  if (end == int(End::WorkbookFails)) run.window->messages.answers.prepend(mb::kIdOk);
  run.Start(run.PathOf(typed));
  QCOMPARE(form.SaveFilePath(), csv);
  QCOMPARE(form.WorkbookPath(), xlsx);
  if (cancelled) {
    QTRY_VERIFY_WITH_TIMEOUT(form.lblStatus->text().contains(QStringLiteral(" - 1/")), 10000);
    form.btnCancel->click();
  }
  QTRY_VERIFY_WITH_TIMEOUT(run.Idle() && !form.MakingWorkbook(), 20000);

  // The harvest's file is the CSV file, as in any run: whole lines, and a
  // journal kept only for the run that can be gone on with.
  const CsvContent lines = ReadCsv(csv);
  QVERIFY(lines.wholeLines);
  QCOMPARE(lines.header, CsvHeaderLine());
  QCOMPARE(lines.rows.empty(), false);
  QVERIFY2(history.texts.contains(kMaking), qPrintable(history.texts.join(u'|')));

  const QList<ShownMessage>& shown = run.window->messages.shown;
  if (end == int(End::WorkbookFails)) {
    QVERIFY(!QFile::exists(xlsx));
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral(u"Excel ブックを作成できませんでした。\n") +
                                      xlsx + u'\n') &&
                 shown[0].text.endsWith(
                     QStringLiteral(u"\n取得した業者情報はCSVファイルに残っています：\n") + csv),
             qPrintable(shown[0].text));
    QCOMPARE(shown[0].flags, 0x40040u);
    QCOMPARE(shown[1].text, kDone);
    QCOMPARE(run.window->opener.opened, QStringList{csv});
    return;
  }
  // A workbook: the zip container of the spreadsheet.
  QCOMPARE(FirstBytes(xlsx), QByteArray("PK"));
  QVERIFY(!QFile::exists(xlsx + QStringLiteral(".part")));
  if (cancelled) {
    QCOMPARE(form.RunState, run_state::kCancelled);
    QCOMPARE(shown.size(), 1);  // The cancel question only.
    QCOMPARE(form.lblStatus->text(),
             QStringLiteral(u"中断しました：1件を保存済み（同じファイルを選ぶと再開できます）"));
    QVERIFY(run.window->opener.opened.isEmpty());
    return;
  }
  QCOMPARE(form.RunState, run_state::kStarted);
  QCOMPARE(shown.size(), 1);
  QCOMPARE(shown[0].text, kDone);
  // The completion question opens the workbook, and the summary stays.
  QCOMPARE(run.window->opener.opened, QStringList{xlsx});
  QVERIFY2(form.lblStatus->text().startsWith(QStringLiteral(u"完了：")),
           qPrintable(form.lblStatus->text()));
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::RunWorkbookTest)
#include "run_workbook_test.moc"
