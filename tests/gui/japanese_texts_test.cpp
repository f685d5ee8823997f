// Qt's own texts in the program's message boxes and save dialog read in
// Japanese, whatever the locale; the save dialog opens in the folder used
// last with the default name, and takes an existing name without a
// question of its own (the window asks, once it knows what the file holds).
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/csv_target.h"
#include "app/message_box.h"
#include "app/qt_translations.h"
#include "app/save_dialog.h"
#include "gui_support.h"

namespace orvane::test {
namespace {

// Returns a "(no name)" placeholder instead of crashing when the label is absent, so the QCOMPARE
// failure names the missing label.
QString LabelText(const QWidget& parent, const char* name) {
  const auto* label = parent.findChild<QLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->text()
                          : QStringLiteral("(no %1)").arg(QString::fromLatin1(name));
}

}  // namespace

class JapaneseTextsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void YesAndNoAreJapanese();
  void SaveDialogIsJapaneseAndOpensInTheLastFolder();
};

// Runs once before the tests: Qt's Japanese translation must load even with an English default
// locale, or every test fails here.
void JapaneseTextsTest::initTestCase() {
  // An English desktop: the texts must be Japanese all the same.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QVERIFY2(LoadQtJapanese(*qApp), "qtbase_ja.qm not found (package qt6-translations-l10n)");
}

void JapaneseTextsTest::YesAndNoAreJapanese() {
  QMessageBox box;
  // The Yes and No buttons must carry the Japanese texts with their accelerators, although the
  // default locale is English.
  ConfigureMessageBox(box, QStringLiteral(u"取得処理を中断します。\nよろしいですか？"),
                      QStringLiteral(u"中断確認"), 0x40024);
  QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral(u"はい(&Y)"));
  QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral(u"いいえ(&N)"));
}

void JapaneseTextsTest::SaveDialogIsJapaneseAndOpensInTheLastFolder() {
  QTemporaryDir last;
  const QString existing = last.filePath(QStringLiteral(u"建設業者一覧.csv"));
  // Creates an empty file under the default name, so the dialog is offered a name that already
  // exists.
  QFile(existing).open(QIODevice::WriteOnly);
  QtFileDialog real;
  TSaveDialog saveDlg(real, nullptr);
  // Options in order: caption, the CSV and workbook filters, the default name, a flag, and the
  // last folder to open in.
  saveDlg.Options = {QStringLiteral(u"取得情報の保存先を指定してください"),
                     {kCsvFilter, kWorkbookFilter},
                     QStringLiteral(u"建設業者一覧.csv"),
                     false,
                     last.path()};

  QString folder, name, fileNameLabel, fileTypeLabel, saveButton, cancelButton, question;
  QStringList fileTypes;
  // Runs once the real file dialog is modal. It reads the folder, the name, the labels, the
  // buttons and the file types, then accepts.
  WhenOpen<QFileDialog>(qApp, [&](QFileDialog& dialog) {
    folder = dialog.directory().absolutePath();
    name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    fileNameLabel = LabelText(dialog, "fileNameLabel");
    fileTypeLabel = LabelText(dialog, "fileTypeLabel");
    const auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    saveButton = buttons->button(QDialogButtonBox::Save) != nullptr
                     ? buttons->button(QDialogButtonBox::Save)->text()
                     : buttons->buttons().constFirst()->text();
    cancelButton = buttons->button(QDialogButtonBox::Cancel)->text();
    const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; types != nullptr && i < types->count(); ++i) fileTypes << types->itemText(i);
    // The offered name exists: a question would come now.
    WhenOpen<QMessageBox>(qApp, [&](QMessageBox& box) {
      question = box.text();
      box.button(QMessageBox::No)->click();
    });
    // Accepts through the meta-object, as a press of the save button would, with the existing name
    // still in the edit.
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  QVERIFY(saveDlg.Execute());

  QCOMPARE(folder, QDir(last.path()).absolutePath());
  QCOMPARE(name, QStringLiteral(u"建設業者一覧.csv"));
  QCOMPARE(fileNameLabel, QStringLiteral(u"ファイル名(&N):"));
  QCOMPARE(fileTypeLabel, QStringLiteral(u"ファイルの種類:"));
  QCOMPARE(saveButton, QStringLiteral(u"保存(&S)"));
  QCOMPARE(cancelButton, QStringLiteral(u"キャンセル"));
  QCOMPARE(fileTypes, (QStringList{QStringLiteral(u"CSVファイル (*.csv)"),
                                   QStringLiteral(u"Excel ブック (*.xlsx)")}));
  // The accepted choice is the existing file's full path in the last folder.
  QCOMPARE(saveDlg.Options.fileName, existing);
  QCOMPARE(question, QString());
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::JapaneseTextsTest)
#include "japanese_texts_test.moc"
