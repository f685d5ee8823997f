// Pressing Start: the selection checks, the save dialog, the ".csv" rule,
// an existing file, and a target that cannot be used.
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "app/csv_target.h"
#include "app/run_state.h"
#include "harvest/company_record.h"
#include "standin_window.h"

namespace orvane::test {
namespace {

// The ExistingFileIsReplaced rows use this value to say that no answer is scripted. The scripted
// box then returns its default button, which for the overwrite question is No.
constexpr int kNoAnswer = 0;  // The test gives no answer: the default button.

// QVERIFY inside a void helper only returns from the helper. A failed open marks the test failed,
// but the caller goes on with its own steps.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that cannot be opened reads as an empty QByteArray. A missing file therefore fails the
// caller's comparison against "old contents" rather than failing here.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Each slot ending in _data fills a table. Its partner slot then runs once per row, reading the
// columns with QFETCH.
class RunStartTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void StartNeedsAnAreaAndACategory_data();
  void StartNeedsAnAreaAndACategory();
  void CancelledDialogStartsNothing();
  void CsvExtensionIsAddedUnlessPresent_data();
  void CsvExtensionIsAddedUnlessPresent();
  void ExistingFileIsReplaced_data();
  void ExistingFileIsReplaced();
  void TargetThatCannotBeUsed_data();
  void TargetThatCannotBeUsed();
};

// The "neither" row expects the area message, not the category one. So the area is checked first,
// and only one Error box is shown even when both lists are empty.
void RunStartTest::StartNeedsAnAreaAndACategory_data() {
  QTest::addColumn<bool>("area");
  QTest::addColumn<bool>("category");
  QTest::addColumn<QString>("message");
  const QString noArea = QStringLiteral(u"都道府県は１つ以上を選択してください。");
  QTest::newRow("neither") << false << false << noArea;
  QTest::newRow("no area") << false << true << noArea;
  QTest::newRow("no category") << true << false
                               << QStringLiteral(u"業種は１つ以上を選択してください。");
}

// The check happens before the save dialog. The dialog must record no request, the Start button
// stays enabled and no worker runs.
void RunStartTest::StartNeedsAnAreaAndACategory() {
  QFETCH(bool, area);
  QFETCH(bool, category);
  QFETCH(QString, message);
  Sandbox sandbox;
  Window window(sandbox);
  if (area) UserTick(window.List("lstArea"), kTokyo, true);
  if (category) UserTick(window.List("lstCtgr"), kGeneralBuilding, true);
  window->btnAction->click();
  QCOMPARE(window.messages.shown.size(), 1);
  QCOMPARE(window.messages.shown[0].text, message);
  QCOMPARE(window.messages.shown[0].caption, QStringLiteral("Error"));
  QCOMPARE(window.messages.shown[0].flags, 0x40040u);
  QVERIFY(window.dialog.asked.isEmpty());
  QVERIFY(window->btnAction->isEnabled());
  QVERIFY(!window->WorkerAlive());
}

// Resetting the scripted dialog's answer makes it return as cancelled. RunState is set beforehand
// so the test can show that a cancel leaves it as it was.
void RunStartTest::CancelledDialogStartsNothing() {
  Sandbox sandbox;
  Window window(sandbox);
  UserTick(window.List("lstArea"), kTokyo, true);
  UserTick(window.List("lstCtgr"), kGeneralBuilding, true);
  window->RunState = run_state::kNothingFound;  // Left by an earlier run.
  window.dialog.answer.reset();
  window->btnAction->click();

  QCOMPARE(window.dialog.asked.size(), 1);
  const SaveDialogOptions& asked = window.dialog.asked[0];
  QCOMPARE(asked.fileName, QStringLiteral(u"建設業者一覧.csv"));
  QCOMPARE(asked.title, QStringLiteral(u"取得情報の保存先を指定してください"));
  QCOMPARE(asked.nameFilters, (QStringList{QStringLiteral(u"CSVファイル (*.csv)"),
                                           QStringLiteral(u"Excel ブック (*.xlsx)")}));
  // The window asks about an existing file itself.
  QVERIFY(!asked.overwritePrompt);
  // The expected name is given as escaped bytes. The comparison is therefore on the std::string's
  // bytes, independent of how the source file's literals are encoded.
  QCOMPARE(window->FSaveFileName, std::string("\xE5\xBB\xBA\xE8\xA8\xAD\xE6\xA5\xAD\xE8\x80\x85"
                                              "\xE4\xB8\x80\xE8\xA6\xA7.csv"));  // UTF-8 path.
  QCOMPARE(window->RunState, run_state::kNothingFound);
  QVERIFY(window.messages.shown.isEmpty());
  QVERIFY(window->btnAction->isEnabled());
  QVERIFY(!window->btnCancel->isEnabled());
  QVERIFY(!window->WorkerAlive());
}

// The rows call SaveTargetOf directly, with no window. The ".CSV" and ".Csv" rows show the
// extension match ignores ASCII case. The full-width and long-s rows show that letters which
// merely fold to "csv" do not count, so ".csv" is appended. The trailing-dot row shows the suffix
// goes after the whole name: "data." becomes "data..csv".
void RunStartTest::CsvExtensionIsAddedUnlessPresent_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("workbookType");
  QTest::addColumn<QString>("written");
  QTest::addColumn<QString>("workbook");  // Empty: none.
  const QString none;
  QTest::newRow("no extension") << QStringLiteral("/d/data") << false
                                << QStringLiteral("/d/data.csv") << none;
  QTest::newRow(".csv") << QStringLiteral("/d/data.csv") << false << QStringLiteral("/d/data.csv")
                        << none;
  QTest::newRow(".CSV") << QStringLiteral("/d/data.CSV") << false << QStringLiteral("/d/data.CSV")
                        << none;
  QTest::newRow(".Csv") << QStringLiteral("/d/data.Csv") << false << QStringLiteral("/d/data.Csv")
                        << none;
  QTest::newRow("another extension")
      << QStringLiteral("/d/report.txt") << false << QStringLiteral("/d/report.txt.csv") << none;
  // Only the last path component is examined. A ".csv" in a folder name still gets "/data" turned
  // into "/data.csv".
  QTest::newRow("a dot in a folder only")
      << QStringLiteral("/d/v1.csv/data") << false << QStringLiteral("/d/v1.csv/data.csv") << none;
  QTest::newRow("a name that is only the extension")
      << QStringLiteral("/d/.csv") << false << QStringLiteral("/d/.csv") << none;
  QTest::newRow("a trailing dot") << QStringLiteral("/d/data.") << false
                                  << QStringLiteral("/d/data..csv") << none;
  QTest::newRow("longer") << QStringLiteral("/d/data.csvx") << false
                          << QStringLiteral("/d/data.csvx.csv") << none;
  QTest::newRow("full-width letters") << QStringLiteral(u"/d/data.ｃｓｖ") << false
                                      << QStringLiteral(u"/d/data.ｃｓｖ.csv") << none;
  QTest::newRow("long s, which Unicode folds to s")
      << QStringLiteral(u"/d/data.c\u017Fv") << false << QStringLiteral(u"/d/data.c\u017Fv.csv")
      << none;
  QTest::newRow("Japanese name") << QStringLiteral(u"/d/建設業者一覧.csv") << false
                                 << QStringLiteral(u"/d/建設業者一覧.csv") << none;
  // A workbook: the CSV file the harvest works in goes beside it.
  QTest::newRow(".xlsx, whatever the type")
      << QStringLiteral("/d/data.xlsx") << false << QStringLiteral("/d/data.csv")
      << QStringLiteral("/d/data.xlsx");
  QTest::newRow(".XLSX") << QStringLiteral("/d/data.XLSX") << true << QStringLiteral("/d/data.csv")
                         << QStringLiteral("/d/data.XLSX");
  // With the workbook type chosen and no ".xlsx" in the name, both paths are built from the typed
  // name. "/d/東京" gives "/d/東京.csv" and "/d/東京.xlsx".
  QTest::newRow("workbook type, no extension")
      << QStringLiteral(u"/d/東京") << true << QStringLiteral(u"/d/東京.csv")
      << QStringLiteral(u"/d/東京.xlsx");
  QTest::newRow("workbook type, another extension")
      << QStringLiteral("/d/report.txt") << true << QStringLiteral("/d/report.txt.csv")
      << QStringLiteral("/d/report.txt.xlsx");
  // A name already ending in ".csv" wins over the chosen type, so no workbook is planned.
  QTest::newRow("workbook type, but the name says .csv")
      << QStringLiteral("/d/data.csv") << true << QStringLiteral("/d/data.csv") << none;
  QTest::newRow(".xlsx in a folder only")
      << QStringLiteral("/d/v.xlsx/data") << false << QStringLiteral("/d/v.xlsx/data.csv") << none;
}

void RunStartTest::CsvExtensionIsAddedUnlessPresent() {
  QFETCH(QString, typed);
  QFETCH(bool, workbookType);
  QFETCH(QString, written);
  QFETCH(QString, workbook);
  const SaveTarget target = SaveTargetOf(typed, workbookType);
  QCOMPARE(target.csvPath, written);
  QCOMPARE(target.workbookPath, workbook);
}

// "asked" holds the bracketed names quoted in the overwrite question. "written" is the file the
// run should create, relative to the sandbox.
void RunStartTest::ExistingFileIsReplaced_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("existing");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("asked");    // The names in the question; empty: none.
  QTest::addColumn<QString>("written");  // Empty: no run.
  const QString data = QStringLiteral(u"「data.csv」");
  // Typing "data" asks about "data.csv". The extension is added before the existing-file check, so
  // the check is on the path the run would write.
  QTest::newRow("data, data.csv exists, keep it (the default)")
      << QStringLiteral("data") << QStringList{QStringLiteral("data.csv")} << kNoAnswer << data
      << QString();
  QTest::newRow("data, data.csv exists, overwrite")
      << QStringLiteral("data") << QStringList{QStringLiteral("data.csv")} << int(mb::kIdYes)
      << data << QStringLiteral("data.csv");
  // The dialog asks nothing: the window asks once, whatever the name.
  QTest::newRow("data.csv exists, keep it (the default)")
      << QStringLiteral("data.csv") << QStringList{QStringLiteral("data.csv")} << kNoAnswer << data
      << QString();
  QTest::newRow("data.CSV exists, overwrite")
      << QStringLiteral("data.CSV") << QStringList{QStringLiteral("data.CSV")} << int(mb::kIdYes)
      << QStringLiteral(u"「data.CSV」") << QStringLiteral("data.CSV");
  // "report.txt" exists, but the target becomes "report.txt.csv", which does not. So there is no
  // question, and "report.txt" survives the run.
  QTest::newRow("report.txt exists: another file")
      << QStringLiteral("report.txt") << QStringList{QStringLiteral("report.txt")} << kNoAnswer
      << QString() << QStringLiteral("report.txt.csv");
  // When the workbook and the CSV beside it both exist, a single question joins both names, and
  // Yes replaces both.
  QTest::newRow("data.xlsx, both files exist: one question for both")
      << QStringLiteral("data.xlsx")
      << QStringList{QStringLiteral("data.xlsx"), QStringLiteral("data.csv")} << int(mb::kIdYes)
      << QStringLiteral(u"「data.xlsx」と「data.csv」") << QStringLiteral("data.csv");
  QTest::newRow("data.xlsx, the CSV file beside it exists, keep it")
      << QStringLiteral("data.xlsx") << QStringList{QStringLiteral("data.csv")} << kNoAnswer << data
      << QString();
}

void RunStartTest::ExistingFileIsReplaced() {
  QFETCH(QString, typed);
  QFETCH(QStringList, existing);
  QFETCH(int, answer);
  QFETCH(QString, asked);
  QFETCH(QString, written);
  // 40 companies, none found by this search: the run ends at once.
  StandinWindow run({"--companies", "40"});
  for (const QString& name : existing) WriteFile(run.PathOf(name), "old contents\r\n");
  run.Tick({kTokyo}, {kGeneralBuilding});
  // Only rows with a scripted answer set one. The others leave the answer list empty so the
  // default button decides.
  if (answer != kNoAnswer) run.window->messages.answers = {answer};
  run.Start(run.PathOf(typed));

  const QList<ShownMessage>& shown = run.window->messages.shown;
  if (!asked.isEmpty()) {
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown[0].text, asked + QStringLiteral(u"は既に存在します。\n上書きしますか？"));
    QCOMPARE(shown[0].caption, QStringLiteral(u"上書き確認"));
    QCOMPARE(shown[0].flags, 0x40124u);  // No is the default.
  }
  // With no run, exactly one box (the question) has appeared. Every existing file still holds its
  // old bytes.
  if (written.isEmpty()) {
    QCOMPARE(shown.size(), 1);
    QVERIFY(run.Idle());
    QVERIFY(!run->WorkerAlive());
    for (const QString& name : existing) {
      QCOMPARE(ReadFile(run.PathOf(name)), QByteArray("old contents\r\n"));
    }
    return;
  }
  QVERIFY(run.Running());
  QCOMPARE(run->SaveFilePath(), run.PathOf(written));
  QTRY_VERIFY_WITH_TIMEOUT(run.Idle(), 10000);
  // Two boxes are expected if the question was asked (the question and then the "nothing found"
  // message), and one box otherwise.
  QCOMPARE(shown.size(), asked.isEmpty() ? 1 : 2);
  QCOMPARE(shown.last().text, QStringLiteral(u"該当する業者情報は見つかりませんでした。"));
  QCOMPARE(ReadCsv(run.PathOf(written)).header, CsvHeaderLine());
  // The files replaced are gone (nothing found: no workbook); others stay.
  for (const QString& name : existing) {
    if (run.PathOf(name) == run.PathOf(written)) continue;
    QCOMPARE(QFile::exists(run.PathOf(name)), name == u"report.txt");
  }
}

// RunState is an int column so run_state constants and the window's field compare directly. A "%1"
// in the message is filled with the full path before comparing.
void RunStartTest::TargetThatCannotBeUsed_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("runStarts");
  QTest::addColumn<int>("runState");
  QTest::addColumn<QString>("message");
  // Stands for a file that another program holds: it cannot be deleted.
  QTest::newRow("a folder in place of the file")
      << QStringLiteral("taken.csv") << false << run_state::kNothingFound
      << QStringLiteral(
             u"選択されたファイルが他のアプリケーションで使用中の為\n開くことができませんでした。");
  // This row's run does start, because a missing folder is only found when the CSV file is
  // created. The run then ends with kCsvCreateFailure.
  QTest::newRow("a folder that does not exist")
      << QStringLiteral("gone/out.csv") << true << run_state::kCsvCreateFailure
      << QStringLiteral(
             u"CSVファイルを作成できませんでした。\n%1\n"
             u"保存先のフォルダーと書き込みの権限を確認してください。");
}

void RunStartTest::TargetThatCannotBeUsed() {
  QFETCH(QString, typed);
  QFETCH(bool, runStarts);
  QFETCH(int, runState);
  QFETCH(QString, message);
  StandinWindow run;
  // The folder is made for every row. So the second row also proves an unrelated "taken.csv"
  // folder is left alone.
  QVERIFY(QDir(run.sandbox.Path()).mkdir(QStringLiteral("taken.csv")));
  run.Tick({kTokyo}, {kGeneralBuilding});
  // For the first row, which starts no run, the expected kNothingFound can only be this value,
  // left untouched.
  run->RunState = run_state::kNothingFound;  // Left by an earlier run.
  const QString path = run.PathOf(typed);
  run.Start(path);
  QCOMPARE(run.Running(), runStarts);
  QTRY_VERIFY_WITH_TIMEOUT(run.Idle(), 10000);

  QCOMPARE(run->RunState, runState);
  QCOMPARE(run.window->messages.shown.size(), 1);
  // Only messages containing '%' get arg(path). The first row's text is compared as written.
  QCOMPARE(run.window->messages.shown[0].text,
           message.contains(u'%') ? message.arg(path) : message);
  QCOMPARE(run.window->messages.shown[0].caption, QStringLiteral("Error"));
  QCOMPARE(run.window->messages.shown[0].flags, 0x40040u);
  QVERIFY(QFileInfo(run.PathOf(QStringLiteral("taken.csv"))).isDir());
  QCOMPARE(run.standin.Stats().requestsTotal, 0);  // No search ran.
}

}  // namespace orvane::test

// QTEST_MAIN creates the QApplication and runs every private slot of RunStartTest in order,
// feeding each data-driven slot its rows.
QTEST_MAIN(orvane::test::RunStartTest)
#include "run_start_test.moc"
