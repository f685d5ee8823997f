// The status line: a text too wide for it gives way where nothing is lost
// that the user reads it for (the search label in its middle, never the
// counts and the time left), the full text is its tooltip, and a summary
// that points to the log names the log's path there.
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/run_state.h"
#include "app/run_texts.h"
#include "app/status_label.h"
#include "gui_support.h"
#include "harvest/run_outcome.h"

namespace orvane::test {
namespace {

const QString kLabel =
    QStringLiteral(u"（全都道府県）（北海道） : （一般）土木工事業・（特定）建築工事業");
const QString kCounts = QStringLiteral(u" - 102/579件（残り 約10時間55分）");

}  // namespace

class StatusLineTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void TextIsFittedToTheLine_data();
  void TextIsFittedToTheLine();
  void RunProgressKeepsItsCounts();
  void SummaryThatPointsToTheLogNamesIt();
  void EverySentenceAfterARunFitsTheLine();
};

void StatusLineTest::TextIsFittedToTheLine_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("labelLength");
  QTest::addColumn<QString>("kept");  // What the fitted text ends with.
  QTest::addColumn<bool>("shortened");
  QTest::newRow("fits: whole") << QStringLiteral(u"東京都 : 全業種 - 1/2件") << 9
                               << QStringLiteral(u"東京都 : 全業種 - 1/2件") << false;
  QTest::newRow("a long label gives way, the counts stay")
      << kLabel + kCounts << int(kLabel.size()) << kCounts << true;
  QTest::newRow("no label: the end gives way")
      << QString(kLabel + kCounts) << 0 << QStringLiteral(u"…") << true;
  QTest::newRow("a label that is the whole text: the end gives way")
      << kLabel + kLabel << int(2 * kLabel.size()) << QStringLiteral(u"…") << true;
}

void StatusLineTest::TextIsFittedToTheLine() {
  QFETCH(QString, text);
  QFETCH(int, labelLength);
  QFETCH(QString, kept);
  QFETCH(bool, shortened);
  QFont font;
  font.setPixelSize(12);
  const QFontMetrics metrics(font);
  const int width = 438;  // The window's status line.
  const QString fitted = FitStatusText(text, labelLength, metrics, width);
  QVERIFY2(fitted.endsWith(kept), qPrintable(fitted));
  QCOMPARE(fitted != text, shortened);
  QVERIFY2(metrics.horizontalAdvance(fitted) <= width, qPrintable(fitted));
  if (shortened) {
    // The start stays: a label is shortened in its middle.
    QCOMPARE(fitted.left(2), text.left(2));
  }
}

// A run's status line with a long search label: the counts and the time
// left stay whole on screen, the label gives way, and the tooltip has it all.
void StatusLineTest::RunProgressKeepsItsCounts() {
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  window.UseScriptedWorkers();
  form.btnAction->click();
  QVERIFY(form.btnCancel->isEnabled());

  RunProgress progress;
  progress.searchLabel = Sj(kLabel);
  progress.status = Sj(kLabel + kCounts);
  form.Progress(progress);
  form.ShowStatus(progress.status);
  QCOMPARE(form.lblStatus->text(), kLabel + kCounts);
  const QString shown = form.lblStatus->Shown();
  QVERIFY2(shown.endsWith(kCounts) && shown.contains(u'…') && shown.startsWith(u'（'),
           qPrintable(shown));
  QCOMPARE(form.lblStatus->toolTip(), kLabel + kCounts);

  // A line that fits has no tooltip.
  progress.searchLabel = Sj(QStringLiteral(u"東京都 : 全業種"));
  progress.status = Sj(QStringLiteral(u"東京都 : 全業種 - 1/2件"));
  form.Progress(progress);
  form.ShowStatus(progress.status);
  QCOMPARE(form.lblStatus->Shown(), QStringLiteral(u"東京都 : 全業種 - 1/2件"));
  QCOMPARE(form.lblStatus->toolTip(), QString());
  window.workers.Release();
  QTRY_VERIFY(form.btnAction->isEnabled());
}

// The summary of a complete run may point to the log, which the engine
// writes in English for support: the tooltip says where it is.
void StatusLineTest::SummaryThatPointsToTheLogNamesIt() {
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  window.UseScriptedWorkers();
  const QString summary =
      QStringLiteral(u"完了：3件（3社）・要求 9回・1分・業種欄が29でない業者 1社（ログ参照）");
  window.workers.SetOutcome(3, Sj(summary));
  form.btnAction->click();
  QCOMPARE(window.workers.setups.size(), std::size_t{1});
  const QString log = QString::fromStdString(window.workers.setups[0].logFile.string());
  QVERIFY(!log.isEmpty());
  window.workers.Release();
  QTRY_VERIFY(form.btnAction->isEnabled());
  QCOMPARE(form.lblStatus->text(), summary);
  QVERIFY2(form.lblStatus->toolTip().startsWith(summary + u'\n') &&
               form.lblStatus->toolTip().endsWith(QStringLiteral(u"ログ（英語）：") + log),
           qPrintable(form.lblStatus->toolTip()));
}

// What a run that did not end complete leaves in the status line must be
// read whole, what can be done included, even for a whole-country file
// (some 530,000 lines).
void StatusLineTest::EverySentenceAfterARunFitsTheLine() {
  Sandbox sandbox;
  Window window(sandbox);
  const StatusLabel& line = *window->lblStatus;
  RunOutcome outcome;
  outcome.lines = 999999;
  outcome.resumable = true;
  using namespace run_state;
  for (const int code :
       {kCancelled, kServiceFailure, kCsvCreateFailure, kCsvWriteFailure, kUnexpectedFailure,
        kTempFileFailure, kIncompleteRun, kHumanCheckStop, kJournalFailure, kFileChangedStop}) {
    const QString text = run_texts::RunEndStatus(code, &outcome);
    QVERIFY(!text.isEmpty());
    QVERIFY2(line.fontMetrics().horizontalAdvance(text) <= line.contentsRect().width(),
             qPrintable(text));
  }
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::StatusLineTest)
#include "status_line_test.moc"
