// Whole runs from the window against the stand-in: from ticked items to the
// message at the end, with the CSV file checked against what the stand-in
// served.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/run_state.h"
#include "harvest/company_record.h"
#include "standin_window.h"

namespace orvane::test {
class RunFinishTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void FinishedRunOffersToOpenTheFile_data();
  void FinishedRunOffersToOpenTheFile();
  void RunWithoutCompaniesEndsWithItsMessage_data();
  void RunWithoutCompaniesEndsWithItsMessage();
  void UserPathWithTheRealDialogs();
};

// Says which openings fail: none, only the file's path, or both the file and its folder.
enum class Opener { Works, NoProgramForTheFile, NoProgramAtAll };

void RunFinishTest::FinishedRunOffersToOpenTheFile_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("fileGone");
  QTest::addColumn<int>("opener");
  QTest::addColumn<QStringList>("opened");   // "file", "folder".
  QTest::addColumn<QString>("lastMessage");  // %1: the file's path.
  QTest::addColumn<unsigned>("lastFlags");
  const QStringList file{QStringLiteral("file")};
  const QStringList fileThenFolder{QStringLiteral("file"), QStringLiteral("folder")};
  // %1 is filled with the file's path. One of two endings follows, saying whether the folder
  // opened.
  const QString noProgram =
      QStringLiteral(u"このファイルを開くプログラムが見つかりませんでした。\n%1\n");
  // With No, nothing is opened and no second message follows.
  QTest::newRow("No: nothing opened")
      << mb::kIdNo << false << int(Opener::Works) << QStringList() << QString() << 0u;
  QTest::newRow("Yes: the file opened")
      << mb::kIdYes << false << int(Opener::Works) << file << QString() << 0u;
  // The file is removed while the question is up. Yes then finds nothing to open, and only the
  // not-found message follows.
  QTest::newRow("Yes, but the file is gone")
      << mb::kIdYes << true << int(Opener::Works) << QStringList()
      << QStringLiteral(u"該当するファイルが見つかりませんでした。") << 0x40u;
  // The file fails to open, so the folder is tried next. Both are recorded as opened, in that
  // order.
  QTest::newRow("Yes, no program for the file: its folder opened")
      << mb::kIdYes << false << int(Opener::NoProgramForTheFile) << fileThenFolder
      << noProgram + QStringLiteral(u"保存先のフォルダーを開きました。") << 0x40040u;
  QTest::newRow("Yes, no opener at all")
      << mb::kIdYes << false << int(Opener::NoProgramAtAll) << fileThenFolder
      << noProgram + QStringLiteral(u"保存先のフォルダーも開けませんでした。") << 0x40040u;
}

// Answers and opener failures are set up before Start. The checks then cover the immediate running
// state, the end, the messages, the openings and the file, in that order.
void RunFinishTest::FinishedRunOffersToOpenTheFile() {
  QFETCH(int, answer);
  QFETCH(bool, fileGone);
  QFETCH(int, opener);
  QFETCH(QStringList, opened);
  QFETCH(QString, lastMessage);
  QFETCH(unsigned, lastFlags);
  StandinWindow run;
  TFrmMain& form = *run;
  run.Tick({kTokyo}, {kGeneralBuilding});
  const QString path = run.PathOf(QStringLiteral(u"東京の業者.csv"));
  const QString folder = QFileInfo(path).absolutePath();
  if (opener != int(Opener::Works)) run.window->opener.failing << path;
  // NoProgramAtAll adds the folder after the file, so both attempts fail.
  if (opener == int(Opener::NoProgramAtAll)) run.window->opener.failing << folder;
  run.window->messages.answers = {answer};
  QString statusWhileAsked;
  // Acts only on the completion question. It keeps the status line seen at that moment and, for
  // the gone-file row, deletes the file before the answer.
  run.window->messages.whileShown = [&](const ShownMessage& m) {
    if (m.caption != QStringLiteral(u"処理確認")) return;
    statusWhileAsked = form.lblStatus->text();
    if (fileGone) QFile::remove(path);
  };
  run.Start(path);

  // The running state comes at once, before the worker reports anything.
  QVERIFY(run.Running());
  // Checked right after Start returns: the state, the busy cursor, the waiting status and an empty
  // bar.
  QCOMPARE(form.RunState, run_state::kStarted);
  QVERIFY(QApplication::overrideCursor() != nullptr);
  QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
  QCOMPARE(form.lblStatus->text(),
           QStringLiteral(u"ページ情報を取得中です。しばらくお待ちください。"));
  QCOMPARE(form.prgBar->value(), 0);
  QCOMPARE(run.window->dialog.asked.size(), 1);
  // The save dialog offers its default name, not the name of the path the run later uses.
  QCOMPARE(run.window->dialog.asked[0].fileName, QStringLiteral(u"建設業者一覧.csv"));

  QTRY_VERIFY_WITH_TIMEOUT(run.Idle(), 20000);
  QVERIFY(!form.WorkerAlive());
  QCOMPARE(form.RunState, run_state::kStarted);
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QCOMPARE(form.prgBar->value(), 0);
  QCOMPARE(form.prgBar->maximum(), HarvestHost::kRowProgressScale);  // One search.

  const QList<ShownMessage>& shown = run.window->messages.shown;
  // One message for the plain endings, and two when opening the file fails.
  QCOMPARE(shown.size(), lastMessage.isEmpty() ? 1 : 2);
  QCOMPARE(shown[0].text,
           QStringLiteral(u"業者情報の取得が完了しました。\n保存したファイルを開きますか？"));
  QCOMPARE(shown[0].caption, QStringLiteral(u"処理確認"));
  QCOMPARE(shown[0].flags, 0x40124u);  // No is the default.
  if (!lastMessage.isEmpty()) {
    // Only messages that hold %1 get the path filled in.
    QCOMPARE(shown[1].text, lastMessage.contains(u'%') ? lastMessage.arg(path) : lastMessage);
    QCOMPARE(shown[1].caption, QStringLiteral("Error"));
    QCOMPARE(shown[1].flags, lastFlags);
  }
  QStringList expected;
  // Maps the row's "file" and "folder" words to the real paths, to compare with what the opener
  // recorded.
  for (const QString& what : opened) expected << (what == u"file" ? path : folder);
  QCOMPARE(run.window->opener.opened, expected);
  // The gone-file row has no file left to read.
  if (fileGone) return;

  const CsvContent csv = ReadCsv(path);
  QVERIFY(csv.wholeLines);
  QCOMPARE(csv.header, CsvHeaderLine());
  // The run's summary stays in the status line, and was there while the
  // question was up.
  QCOMPARE(statusWhileAsked, form.lblStatus->text());
  // The summary begins with the row count: with 12 rows it starts "完了：12件（". QVERIFY2 prints the
  // status if the check fails.
  QVERIFY2(form.lblStatus->text().startsWith(QStringLiteral(u"完了：%1件（").arg(csv.rows.size())),
           qPrintable(form.lblStatus->text()));
  const std::set<std::string> served = LicencesServed(run.standin.Stats());
  QVERIFY(!served.empty());
  QCOMPARE(LicencesInRows(csv), served);
  // The temporary file is gone once the run has finished.
  QVERIFY(!std::filesystem::exists(run.sandbox.DbDir() / "tmp.dat"));
}

void RunFinishTest::RunWithoutCompaniesEndsWithItsMessage_data() {
  QTest::addColumn<QStringList>("standinArgs");
  QTest::addColumn<bool>("twoSearches");
  QTest::addColumn<int>("runState");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("caption");
  // Its line break is \r\n, unlike the other messages.
  const QString failure = QStringLiteral(
      u"サイトへのアクセスができませんでした。\r\nしばらく時間を置いてから再度実行してください。");
  // 40 companies: none of them in Tokyo with this permit.
  QTest::newRow("nothing found") << QStringList{QStringLiteral("--companies"), QStringLiteral("40")}
                                 << false << run_state::kNothingFound
                                 << QStringLiteral(u"該当する業者情報は見つかりませんでした。")
                                 << QStringLiteral(u"検索終了");
  QTest::newRow("the failure page")
      << QStringList{QStringLiteral("--fault"), QStringLiteral("search 1 failure")} << false
      << run_state::kServiceFailure << failure << QStringLiteral("Error");
  QTest::newRow("the failure page after companies were written")
      << QStringList{QStringLiteral("--fault"), QStringLiteral("search 2 failure")} << true
      << run_state::kServiceFailure << failure << QStringLiteral("Error");
}

void RunFinishTest::RunWithoutCompaniesEndsWithItsMessage() {
  QFETCH(QStringList, standinArgs);
  QFETCH(bool, twoSearches);
  QFETCH(int, runState);
  QFETCH(QString, text);
  QFETCH(QString, caption);
  std::vector<std::string> args;
  for (const QString& arg : standinArgs) args.push_back(arg.toStdString());
  StandinWindow run(args);
  // The fault rules count the run's own requests.
  run.AddServiceSetting("Estimate=0");
  if (twoSearches) {
    run.Tick({kTokyo}, {kGeneralBuilding, kSpecificBuilding});
  } else {
    run.Tick({kTokyo}, {kGeneralBuilding});
  }
  const QString path = run.PathOf(QStringLiteral("out.csv"));
  run.Start(path);
  QTRY_VERIFY_WITH_TIMEOUT(run.Idle(), 20000);

  QCOMPARE(run->RunState, runState);
  QCOMPARE(run.window->messages.shown.size(), 1);
  const QString& shown = run.window->messages.shown[0].text;
  // Only the fixed text is known in advance; the appended account just has to be non-empty.
  if (runState == run_state::kServiceFailure) {
    // The worker's account of the failure follows on a line of its own.
    QVERIFY2(shown.startsWith(text + u'\n') && shown.size() > text.size() + 1, qPrintable(shown));
  } else {
    QCOMPARE(shown, text);
  }
  QCOMPARE(run.window->messages.shown[0].caption, caption);
  QCOMPARE(run.window->messages.shown[0].flags, 0x40040u);

  // The lines written before the failure stay; no later search ran.
  const StandinStats stats = run.standin.Stats();
  // The failure stops the run: no search is requested after the failing one.
  QCOMPARE(stats.Requests("search"), twoSearches ? 2 : 1);
  const CsvContent csv = ReadCsv(path);
  QVERIFY(csv.wholeLines);
  QCOMPARE(csv.header, CsvHeaderLine());
  // One-search rows leave only the header. With two searches, the first search's lines stay in the
  // file.
  QCOMPARE(csv.rows.empty(), !twoSearches);
  QCOMPARE(LicencesInRows(csv), LicencesServed(stats));
}

// A user's path with the real dialogs: ticks, Start, a name typed in the
// save dialog, and Enter on the question at the end, which keeps the file
// closed.
void RunFinishTest::UserPathWithTheRealDialogs() {
  StandinProcess standin;
  Sandbox sandbox;
  sandbox.WriteIni("[Service]\r\nHost=" + standin.Host() +
                   "\r\nCaFile=" + standin.CaFile().string() + "\r\nPauseMs=0\r\n");
  QtMessageBox messageBox;
  QtFileDialog fileDialog;
  RecordingOpener opener;
  TFrmMain form(sandbox.Path(), messageBox, fileDialog);
  form.SetFileOpener(opener);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTRY_VERIFY(form.lstArea->currentRow() == 0);  // The start-up step has run.
  UserTick(*form.lstArea, kTokyo, true);
  UserTick(*form.lstCtgr, kGeneralBuilding, true);

  QString offered;
  WhenOpen<QFileDialog>(&form, [&](QFileDialog& dialog) {
    // The name field is found by its object name inside Qt's own dialog.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    offered = name->text();
    // In the sandbox, a name typed over the offered one, without ".csv",
    // and Enter.
    dialog.setDirectory(sandbox.Path());
    name->setFocus();
    name->selectAll();
    // Each character goes in as a key event that carries its text, since these characters have no
    // key codes of their own.
    for (const QChar c : QStringLiteral(u"東京の業者")) {
      QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(name, Qt::Key_Return);
  });
  QString question;
  WhenOpen<QMessageBox>(&form, [&](QMessageBox& box) {
    question = box.text();
    // Return presses the default button, which for this question is No, so the file stays closed.
    QTest::keyClick(&box, Qt::Key_Return);
  });
  // A dialog that the steps above failed to answer fails the test instead
  // of holding it.
  QTimer::singleShot(15000, &form, [] {
    if (QWidget* stuck = QApplication::activeModalWidget()) stuck->close();
  });
  QTest::mouseClick(form.btnAction, Qt::LeftButton);

  // Waits until the question has been seen and Start is enabled again.
  QTRY_VERIFY_WITH_TIMEOUT(!question.isEmpty() && form.btnAction->isEnabled(), 20000);
  QCOMPARE(offered, QStringLiteral(u"建設業者一覧.csv"));
  QCOMPARE(question,
           QStringLiteral(u"業者情報の取得が完了しました。\n保存したファイルを開きますか？"));
  QVERIFY(opener.opened.isEmpty());
  // The saved path ends in .csv although the name was typed without it.
  const QString path = sandbox.Path() + QStringLiteral(u"/東京の業者.csv");
  QCOMPARE(form.SaveFilePath(), path);
  const CsvContent csv = ReadCsv(path);
  QCOMPARE(csv.header, CsvHeaderLine());
  QCOMPARE(LicencesInRows(csv), LicencesServed(standin.Stats()));
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::RunFinishTest)
#include "run_finish_test.moc"
