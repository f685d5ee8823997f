// The real message box and save dialog behind the seams.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/csv_target.h"
#include "gui_support.h"

namespace orvane::test {
namespace {}  // namespace

// Each test takes its cases from its _data table; the dialog tests register a WhenOpen callback
// before the blocking call, since Show and Execute return only once the dialog closes.
class DialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void MessageBoxFollowsTheFlags_data();
  void MessageBoxFollowsTheFlags();
  void EnterPressesTheDefaultButton_data();
  void EnterPressesTheDefaultButton();
  void ClosingAnOpenMessagePressesEscape_data();
  void ClosingAnOpenMessagePressesEscape();
  void ExceptionReportEndsInAFullStop_data();
  void ExceptionReportEndsInAFullStop();
  void SaveDialogKeepsItsSettingsAndTheChosenName_data();
  void SaveDialogKeepsItsSettingsAndTheChosenName();
};

// The row names give each flag value's meaning: 0x40024 and 0x40124 differ only in whether Yes or
// No is the default, and 0x40040 and 0x40 differ only in staying on top.
void DialogsTest::MessageBoxFollowsTheFlags_data() {
  QTest::addColumn<unsigned>("flags");
  QTest::addColumn<int>("icon");
  QTest::addColumn<int>("buttons");
  QTest::addColumn<int>("defaultButton");
  QTest::addColumn<bool>("topmost");
  QTest::newRow("0x40040 information, OK, on top")
      << 0x40040u << int(QMessageBox::Information) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
      << true;
  QTest::newRow("0x40024 question, Yes by default, on top")
      << 0x40024u << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
      << int(QMessageBox::Yes) << true;
  QTest::newRow("0x40124 question, No by default, on top")
      << 0x40124u << int(QMessageBox::Question) << int(QMessageBox::Yes | QMessageBox::No)
      << int(QMessageBox::No) << true;
  QTest::newRow("0x40 information, not on top")
      << 0x40u << int(QMessageBox::Information) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
      << false;
  QTest::newRow("0x10 error") << 0x10u << int(QMessageBox::Critical) << int(QMessageBox::Ok)
                              << int(QMessageBox::Ok) << false;
}

// The box is configured but never shown, so its settings are read straight back, and the text
// keeps its line break.
void DialogsTest::MessageBoxFollowsTheFlags() {
  QFETCH(unsigned, flags);
  QFETCH(int, icon);
  QFETCH(int, buttons);
  QFETCH(int, defaultButton);
  QFETCH(bool, topmost);
  QMessageBox box;
  ConfigureMessageBox(box, QStringLiteral(u"本文\n二行目"), QStringLiteral(u"題"), flags);
  QCOMPARE(box.text(), QStringLiteral(u"本文\n二行目"));
  QCOMPARE(box.windowTitle(), QStringLiteral(u"題"));
  QCOMPARE(int(box.icon()), icon);
  QCOMPARE(int(box.standardButtons()), buttons);
  // defaultButton answers a button pointer, so standardButton maps it back to the enum for the
  // comparison.
  QCOMPARE(int(box.standardButton(box.defaultButton())), defaultButton);
  QCOMPARE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint), topmost);
}

void DialogsTest::EnterPressesTheDefaultButton_data() {
  QTest::addColumn<unsigned>("flags");
  QTest::addColumn<int>("answer");
  QTest::newRow("OK") << 0x40040u << mb::kIdOk;
  QTest::newRow("Yes") << 0x40024u << mb::kIdYes;
  QTest::newRow("No") << 0x40124u << mb::kIdNo;
}

// The callback presses Return once the box opens, and the seam must answer the id of that row's
// default button.
void DialogsTest::EnterPressesTheDefaultButton() {
  QFETCH(unsigned, flags);
  QFETCH(int, answer);
  WhenOpen<QMessageBox>(qApp, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
  QtMessageBox seam;
  QCOMPARE(seam.Show(nullptr, QStringLiteral("?"), QStringLiteral("?"), flags), answer);
}

void DialogsTest::ClosingAnOpenMessagePressesEscape_data() {
  QTest::addColumn<unsigned>("flags");
  QTest::addColumn<int>("answer");
  QTest::newRow("OK") << 0x40040u << mb::kIdOk;
  QTest::newRow("Yes by default, closed with No") << 0x40024u << mb::kIdNo;
}

// Closing the open box through the seam counts as Escape: an OK box answers OK, and a Yes/No box
// answers No even though Yes is its default.
void DialogsTest::ClosingAnOpenMessagePressesEscape() {
  QFETCH(unsigned, flags);
  QFETCH(int, answer);
  QWidget window;
  QtMessageBox seam;
  WhenOpen<QMessageBox>(qApp, [&](QMessageBox&) { seam.CloseOpen(&window); });
  QCOMPARE(seam.Show(&window, QStringLiteral("?"), QStringLiteral("?"), flags), answer);
}

// A full stop is added after a letter or a Japanese character, an ending "." or "!" is kept, and
// empty text stays empty.
void DialogsTest::ExceptionReportEndsInAFullStop_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("report");
  QTest::newRow("letter") << QStringLiteral("disk full") << QStringLiteral("disk full.");
  QTest::newRow("full stop") << QStringLiteral("disk full.") << QStringLiteral("disk full.");
  QTest::newRow("below the full stop")
      << QStringLiteral("disk full!") << QStringLiteral("disk full!");
  QTest::newRow("Japanese") << QStringLiteral(u"失敗") << QStringLiteral(u"失敗.");
  QTest::newRow("empty") << QString() << QString();
}

void DialogsTest::ExceptionReportEndsInAFullStop() {
  QFETCH(QString, message);
  QFETCH(QString, report);
  QCOMPARE(ExceptionReportText(message), report);
}

void DialogsTest::SaveDialogKeepsItsSettingsAndTheChosenName_data() {
  QTest::addColumn<bool>("overwritePrompt");
  QTest::addColumn<QString>("fileType");
  QTest::newRow("the window's: no question, CSV type") << false << kCsvFilter;
  QTest::newRow("the window's: no question, workbook type") << false << kWorkbookFilter;
  QTest::newRow("with the question") << true << kCsvFilter;
}

// Drives the save dialog wrapper over the real QFileDialog; the callback records how the dialog
// was set up, then picks the row's filter and file and accepts.
void DialogsTest::SaveDialogKeepsItsSettingsAndTheChosenName() {
  QFETCH(bool, overwritePrompt);
  QFETCH(QString, fileType);
  QTemporaryDir dir;
  const QString chosen = dir.filePath(QStringLiteral(u"建設業者一覧"));
  QtFileDialog real;
  TSaveDialog saveDlg(real, nullptr);
  saveDlg.Options = {QStringLiteral(u"取得情報の保存先を指定してください"),
                     {kCsvFilter, kWorkbookFilter},
                     QStringLiteral(u"建設業者一覧.csv"),
                     overwritePrompt,
                     QString()};

  QString seenTitle;
  QStringList seenFilters;
  QString selectedAtFirst;
  bool saveMode = false;
  bool confirmsOverwrite = false;
  WhenOpen<QFileDialog>(qApp, [&](QFileDialog& dialog) {
    seenTitle = dialog.windowTitle();
    seenFilters = dialog.nameFilters();
    selectedAtFirst = dialog.selectedNameFilter();
    saveMode = dialog.acceptMode() == QFileDialog::AcceptSave;
    // Overwrite is confirmed unless DontConfirmOverwrite is set, so this must match the row's
    // overwritePrompt.
    confirmsOverwrite = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectNameFilter(fileType);
    dialog.selectFile(chosen);
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  QVERIFY(saveDlg.Execute());
  QCOMPARE(saveDlg.Options.fileName, chosen);
  QCOMPARE(saveDlg.SelectedFilter, fileType);
  QCOMPARE(seenTitle, QStringLiteral(u"取得情報の保存先を指定してください"));
  QCOMPARE(seenFilters, (QStringList{kCsvFilter, kWorkbookFilter}));
  // The CSV filter, first in the list, is selected at first whichever type the row then picks.
  QCOMPARE(selectedAtFirst, kCsvFilter);
  QVERIFY(saveMode);
  QCOMPARE(confirmsOverwrite, overwritePrompt);

  // A rejected dialog makes Execute return false and leaves the earlier chosen name in place.
  WhenOpen<QFileDialog>(qApp, [](QFileDialog& dialog) { dialog.reject(); });
  QVERIFY(!saveDlg.Execute());
  QCOMPARE(saveDlg.Options.fileName, chosen);  // Cancel changes nothing.
}

}  // namespace orvane::test

// QTEST_MAIN creates the QApplication that qApp and the dialogs need.
QTEST_MAIN(orvane::test::DialogsTest)
#include "dialogs_test.moc"
