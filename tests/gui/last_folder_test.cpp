// The save dialog opens in the folder of the last CSV file, kept in the
// settings file from one start to the next, and still offers the default
// name.
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "gui_support.h"

namespace orvane::test {

class LastFolderTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void DialogOpensInTheFolderUsedLast();
};

void LastFolderTest::DialogOpensInTheFolderUsedLast() {
  Sandbox sandbox;
  QTemporaryDir elsewhere;
  const QString folder = elsewhere.filePath(QStringLiteral(u"出力 2026"));
  QVERIFY(QDir().mkpath(folder));
  {
    Window window(sandbox);
    window.dialog.answer = folder + QStringLiteral(u"/東京.csv");
    QVERIFY(window->saveDlg->Execute());
    QVERIFY(window->SaveSettings());
  }
  // Kept as a file URL: plain ASCII in the code page 932 file.
  const std::string ini = sandbox.ReadIni().value_or("");
  const QByteArray url = QUrl::fromLocalFile(folder).toEncoded();
  QVERIFY2(ini.find("SaveFolder=" + url.toStdString() + "\r\n") != std::string::npos, ini.c_str());

  Window window(sandbox);
  UserTick(window.List("lstArea"), 0, true);
  UserTick(window.List("lstCtgr"), 0, true);
  window->btnAction->click();  // The dialog is cancelled: no run.
  QCOMPARE(window.dialog.asked.size(), 1);
  QCOMPARE(window.dialog.asked[0].folder, folder);
  QCOMPARE(window.dialog.asked[0].fileName, QStringLiteral(u"建設業者一覧.csv"));
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::LastFolderTest)
#include "last_folder_test.moc"
