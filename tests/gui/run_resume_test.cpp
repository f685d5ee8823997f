// A file with an unfinished run: the question before the next run into it,
// going on from where the run stopped or starting the file anew, and one
// run per file. Whole runs go to the stand-in; the questions about a file
// that changed since use a journal made here and scripted workers.
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/run_state.h"
#include "harvest/company_record.h"
#include "harvest/journal_lock.h"
#include "harvest/run_journal.h"
#include "harvest/run_ledger.h"
#include "harvest/search_plan.h"
#include "harvest/search_query.h"
#include "harvest/selection_text.h"
#include "standin_window.h"
#include "web/text_file.h"

namespace orvane::test {
namespace {

const QString kDone =
    QStringLiteral(u"業者情報の取得が完了しました。\n保存したファイルを開きますか？");

QString ResumeQuestion(int lines) {
  return QStringLiteral(
             u"前回の取得が途中で終了しています（%1件取得済み）。\n続きから再開しますか？")
      .arg(lines);
}

QStringList Texts(const QList<ShownMessage>& shown, qsizetype from = 0) {
  QStringList texts;
  for (qsizetype i = from; i < shown.size(); ++i) texts << shown[i].text;
  return texts;
}

std::string ReadBytes(const QString& path) {
  return ReadWholeFile(std::filesystem::path(path.toStdString()));
}

void WriteBytes(const QString& path, const std::string& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
           static_cast<qint64>(bytes.size()));
}

std::filesystem::path JournalOf(TFrmMain& form, const QString& path) {
  return JournalPathFor(form.Folders().journalFolder, path.toStdString());
}

// A journal as a run of the window's selection leaves it after writing
// `header` to `path`.
void LeaveUnfinishedRun(TFrmMain& form, const QString& path, const std::string& header) {
  const SelectionSnapshot selection = form.TakeSelection();
  RunIdentity identity;
  identity.csvFile = path.toStdString();
  identity.selection = SelectionToText(selection);
  identity.host = form.ReadServiceSettings().BaseUrl();
  identity.encoding = static_cast<int>(CsvEncoding::Cp932);
  identity.plan = MakeSearchPlan(selection, kPageSize).Text();
  QVERIFY(MakeFolder(form.Folders().journalFolder));
  auto opening = RunJournal::Open(JournalOf(form, path), RunJournal::Access::ReadWrite);
  QVERIFY2(opening.journal, opening.error.c_str());
  QVERIFY(opening.journal->Reset(identity));
  QVERIFY(opening.journal->SetMark(
      {static_cast<long long>(header.size()), HashBytes(kEmptyHash, header)}));
}

bool NothingInJournalFolder(TFrmMain& form) {
  std::error_code error;
  return std::filesystem::is_empty(form.Folders().journalFolder, error);
}

}  // namespace

class RunResumeTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void UnfinishedRunOfTheSameSelectionIsOffered_data();
  void UnfinishedRunOfTheSameSelectionIsOffered();
  void FileChangedSinceTheRunIsNotGoneOnWith_data();
  void FileChangedSinceTheRunIsNotGoneOnWith();
  void FileOfAnotherRunIsRefused();
  void RealDialogsAskAboutGoingOnBeforeReplacing();
};

void RunResumeTest::UnfinishedRunOfTheSameSelectionIsOffered_data() {
  QTest::addColumn<bool>("sameSelection");
  QTest::addColumn<QList<int>>("answers");
  QTest::addColumn<bool>("resumed");
  // The question about going on comes first; only a file started anew is
  // asked about replacing, once.
  QTest::newRow("same selection, Yes (the default): goes on") << true << QList<int>{} << true;
  QTest::newRow("same selection, No, then replace it: starts anew")
      << true << QList<int>{mb::kIdNo, mb::kIdYes} << false;
  QTest::newRow("another selection: replace it, starts anew")
      << false << QList<int>{mb::kIdYes} << false;
}

// A run cancelled while its third line's pages are on their way leaves two
// lines and its journal; the next run into the file is asked about it.
void RunResumeTest::UnfinishedRunOfTheSameSelectionIsOffered() {
  QFETCH(bool, sameSelection);
  QFETCH(QList<int>, answers);
  QFETCH(bool, resumed);
  StandinWindow run({"--latency-ms", "300"});
  TFrmMain& form = *run;
  run.Tick({kTokyo}, {kGeneralBuilding});
  const QString path = run.PathOf(QStringLiteral(u"東京の業者.csv"));
  run.Start(path);
  QTRY_VERIFY_WITH_TIMEOUT(form.lblStatus->text().contains(QStringLiteral(" - 2/")), 20000);
  run.window->messages.answers = {mb::kIdYes};
  form.btnCancel->click();
  QTRY_VERIFY_WITH_TIMEOUT(run.Idle(), 20000);
  QCOMPARE(form.RunState, run_state::kCancelled);
  QTest::qWait(600);  // The stand-in answers the request given up.
  QCOMPARE(ReadCsv(path).rows.size(), std::size_t{2});
  {
    const FileClaim claim = RunLedger::Claim(path.toStdString(), form.Folders().journalFolder);
    QVERIFY(claim.unfinished.has_value());
    QCOMPARE(claim.unfinished->lines, 2);
  }

  // The same search read whole into a file of its own (no journal of it),
  // for the bytes an uninterrupted run writes.
  const QString reference = run.PathOf(QStringLiteral("reference.csv"));
  const auto companyPages = [&] {
    const StandinStats stats = run.standin.Stats();
    return stats.Requests("detail") + stats.Requests("office");
  };
  const int pagesBefore = companyPages();
  run.Start(reference);
  QTRY_VERIFY_WITH_TIMEOUT(run.Idle(), 20000);
  const int pagesOfAWholeRun = companyPages() - pagesBefore;
  QVERIFY(pagesOfAWholeRun > 0);

  if (!sameSelection) run.Tick({}, {kSpecificBuilding});
  const qsizetype shownBefore = run.window->messages.shown.size();
  run.window->messages.answers = answers;
  const int pagesBeforeLast = companyPages();
  run.Start(path);
  QTRY_VERIFY_WITH_TIMEOUT(run.Idle(), 20000);
  QCOMPARE(form.RunState, run_state::kStarted);

  const QList<ShownMessage>& shown = run.window->messages.shown;
  const QString replace = QStringLiteral(u"「東京の業者.csv」は既に存在します。\n上書きしますか？");
  if (sameSelection) {
    const QStringList expected = resumed ? QStringList{ResumeQuestion(2), kDone}
                                         : QStringList{ResumeQuestion(2), replace, kDone};
    QCOMPARE(Texts(shown, shownBefore), expected);
    QCOMPARE(shown[shownBefore].caption, QStringLiteral(u"処理確認"));
    QCOMPARE(shown[shownBefore].flags, 0x40024u);  // Yes is the default.
    // Either way the file ends as an uninterrupted run's, byte for byte;
    // going on reads only the pages of the lines not in it yet.
    QCOMPARE(ReadBytes(path), ReadBytes(reference));
    const int pages = companyPages() - pagesBeforeLast;
    if (resumed) {
      QVERIFY2(pages < pagesOfAWholeRun, qPrintable(QString::number(pages)));
    } else {
      QCOMPARE(pages, pagesOfAWholeRun);
    }
  } else {
    QCOMPARE(Texts(shown, shownBefore), (QStringList{replace, kDone}));
    const CsvContent csv = ReadCsv(path);
    QCOMPARE(csv.header, CsvHeaderLine());
    QVERIFY(csv.rows.size() > ReadCsv(reference).rows.size());
  }
  // The summary of the whole run stays in the status line, the lines of
  // its earlier part included.
  const std::size_t lines = ReadCsv(path).rows.size();
  QVERIFY2(form.lblStatus->text().startsWith(QStringLiteral(u"完了：%1件（").arg(lines)),
           qPrintable(form.lblStatus->text()));
  // A complete run leaves neither a journal nor a lock file behind.
  QVERIFY(NothingInJournalFolder(form));
}

void RunResumeTest::FileChangedSinceTheRunIsNotGoneOnWith_data() {
  QTest::addColumn<QString>("change");  // To the file after the run's header line.
  QTest::addColumn<QList<int>>("answers");
  QTest::addColumn<QString>("reason");  // Empty: the file can be gone on with.
  QTest::addColumn<int>("started");
  QTest::addColumn<bool>("resume");
  const QString changed = QStringLiteral(u"ファイルが前回の取得の後で変更されているため");
  QTest::newRow("as the run left it: goes on")
      << QString() << QList<int>{mb::kIdYes} << QString() << 1 << true;
  // Only the line the run was writing for its next row may follow its last
  // recorded one; anything else is a change.
  QTest::newRow("a foreign line after the run's last: start anew: No (the default)")
      << QStringLiteral("line added") << QList<int>{mb::kIdYes} << changed << 0 << false;
  QTest::newRow("header edited, start anew: Yes")
      << QStringLiteral("edited") << QList<int>{mb::kIdYes, mb::kIdYes} << changed << 1 << false;
  QTest::newRow("header edited, start anew: No (the default)")
      << QStringLiteral("edited") << QList<int>{mb::kIdYes} << changed << 0 << false;
  QTest::newRow("cut short") << QStringLiteral("cut") << QList<int>{mb::kIdYes}
                             << QStringLiteral(u"ファイルが前回の取得の時より短くなっているため")
                             << 0 << false;
}

void RunResumeTest::FileChangedSinceTheRunIsNotGoneOnWith() {
  QFETCH(QString, change);
  QFETCH(QList<int>, answers);
  QFETCH(QString, reason);
  QFETCH(int, started);
  QFETCH(bool, resume);
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  window.UseScriptedWorkers();
  const QString path = *window.dialog.answer;

  const std::string header = CsvHeaderLine() + "\r\n";
  LeaveUnfinishedRun(form, path, header);
  std::string bytes = header;
  if (change == u"line added") bytes += "\"added\"\r\n";
  if (change == u"edited") bytes[1] = 'X';
  if (change == u"cut") bytes.resize(header.size() / 2);
  WriteBytes(path, bytes);

  window.messages.answers = answers;
  form.btnAction->click();
  QStringList expected{ResumeQuestion(0)};
  if (!reason.isEmpty()) {
    expected << reason + QStringLiteral(u"、続きから再開できません。\n最初から取得し直しますか？");
  }
  QCOMPARE(Texts(window.messages.shown), expected);
  if (!reason.isEmpty()) {
    QCOMPARE(window.messages.shown[1].caption, QStringLiteral(u"処理確認"));
    QCOMPARE(window.messages.shown[1].flags, 0x40124u);  // No is the default.
  }
  QCOMPARE(window.workers.started, started);
  if (started == 0) {
    QVERIFY(!form.WorkerAlive());
    QVERIFY(form.btnAction->isEnabled());
    QCOMPARE(ReadBytes(path), bytes);
    return;
  }
  QCOMPARE(window.workers.setups.size(), std::size_t{1});
  const HarvestSetup& setup = window.workers.setups[0];
  QCOMPARE(setup.resume, resume);
  QCOMPARE(setup.claim->journalFile, JournalOf(form, path));
  // Going on keeps the file; starting anew replaces it.
  QCOMPARE(QFile::exists(path), resume);
  window.workers.Release();
  QTRY_VERIFY(form.btnAction->isEnabled());
}

// One run per file: another run's lock on the file's journal keeps Start
// from touching the file, and the window holds that lock for its own run.
void RunResumeTest::FileOfAnotherRunIsRefused() {
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  window.UseScriptedWorkers();
  const QString path = *window.dialog.answer;
  WriteBytes(path, "old contents\r\n");
  const std::filesystem::path journal = JournalOf(form, path);
  QVERIFY(MakeFolder(journal.parent_path()));

  {
    JournalLock other(journal);
    QVERIFY(other.Held());
    form.btnAction->click();
    // The holder is named: here the test itself.
    QCOMPARE(window.messages.shown.size(), 1);
    const QString& text = window.messages.shown[0].text;
    QVERIFY2(text.startsWith(QStringLiteral(u"このファイルには別の取得処理が書き込み中です。\n")) &&
                 text.endsWith(QStringLiteral(" (pid %1)").arg(::getpid())),
             qPrintable(text));
    QCOMPARE(window.messages.shown[0].caption, QStringLiteral("Error"));
    QCOMPARE(window.messages.shown[0].flags, 0x40040u);
    QCOMPARE(window.workers.created, 0);
    QVERIFY(form.btnAction->isEnabled());
    QCOMPARE(ReadBytes(path), std::string("old contents\r\n"));
    other.Release(false);
  }

  window.messages.answers = {mb::kIdYes};  // Replace the file.
  form.btnAction->click();
  QCOMPARE(window.messages.shown.size(), 2);
  QCOMPARE(window.messages.shown[1].caption, QStringLiteral(u"上書き確認"));
  QCOMPARE(window.workers.started, 1);
  QCOMPARE(window.workers.setups[0].claim->journalFile, journal);
  QVERIFY(!window.workers.setups[0].resume);
  QVERIFY(!QFile::exists(path));  // Replaced.
  QCOMPARE(JournalLock(journal).Result(), JournalLock::State::Busy);
  window.workers.Release();
  QTRY_VERIFY(form.btnAction->isEnabled());
  // The run left no journal behind: the lock file went with the lock.
  QVERIFY(NothingInJournalFolder(form));
  QVERIFY(JournalLock(journal).Held());
}

// With the real dialogs: choosing the file of an unfinished run asks first
// whether to go on with it, never Qt's question about replacing it; No then
// asks about replacing, once, and No to that starts nothing.
void RunResumeTest::RealDialogsAskAboutGoingOnBeforeReplacing() {
  Sandbox sandbox;
  QtMessageBox messageBox;
  QtFileDialog fileDialog;
  ScriptedWorkers workers;
  TFrmMain form(sandbox.Path(), messageBox, fileDialog);
  form.SetWorkerFactory(workers);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTRY_VERIFY(form.lstArea->currentRow() == 0);  // The start-up step has run.
  UserTick(*form.lstArea, kTokyo, true);
  UserTick(*form.lstCtgr, kGeneralBuilding, true);
  const QString path = sandbox.Path() + QStringLiteral("/run.csv");
  const std::string header = CsvHeaderLine() + "\r\n";
  LeaveUnfinishedRun(form, path, header);
  WriteBytes(path, header);

  WhenOpen<QFileDialog>(&form, [&](QFileDialog& dialog) {
    dialog.setDirectory(sandbox.Path());
    dialog.selectFile(path);
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  // Each question once, answered No, with the button it offers first.
  QStringList questions;
  QList<int> defaults;
  std::function<void()> answerNo = [&] {
    WhenOpen<QMessageBox>(&form, [&](QMessageBox& box) {
      if (!questions.isEmpty() && questions.last() == box.text()) return answerNo();
      questions << box.text();
      defaults << int(box.standardButton(box.defaultButton()));
      if (questions.size() < 3) answerNo();
      box.button(QMessageBox::No)->click();
    });
  };
  answerNo();
  QTimer::singleShot(15000, &form, [] {
    if (QWidget* stuck = QApplication::activeModalWidget()) stuck->close();
  });
  QTest::mouseClick(form.btnAction, Qt::LeftButton);

  QCOMPARE(questions,
           (QStringList{ResumeQuestion(0),
                        QStringLiteral(u"「run.csv」は既に存在します。\n上書きしますか？")}));
  QCOMPARE(defaults, (QList<int>{int(QMessageBox::Yes), int(QMessageBox::No)}));
  QCOMPARE(workers.created, 0);
  QCOMPARE(ReadBytes(path), header);
  QVERIFY(form.btnAction->isEnabled());
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::RunResumeTest)
#include "run_resume_test.moc"
