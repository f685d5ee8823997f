// The save dialog opens in the folder of the last run whose file was
// created, kept in the settings file from one start to the next, and
// still offers the default name. A folder where the file could not be
// created is not kept.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "gui_support.h"

namespace orvane::test {

class LastFolderTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void DialogOpensInTheFolderOfTheLastRun_data();
  void DialogOpensInTheFolderOfTheLastRun();
};

void LastFolderTest::DialogOpensInTheFolderOfTheLastRun_data() {
  QTest::addColumn<int>("result");
  QTest::addColumn<bool>("fileCreated");
  QTest::addColumn<bool>("kept");
  QTest::newRow("the run created its file") << int(kCompaniesWritten) << true << true;
  QTest::newRow("the run stopped at once, its file there") << int(kServiceFailed) << true << true;
  QTest::newRow("the file could not be created") << int(kCsvNotCreated) << false << false;
}

void LastFolderTest::DialogOpensInTheFolderOfTheLastRun() {
  QFETCH(int, result);
  QFETCH(bool, fileCreated);
  QFETCH(bool, kept);
  Sandbox sandbox;
  QTemporaryDir elsewhere;
  const QString before = elsewhere.filePath(QStringLiteral("before"));
  const QString folder = elsewhere.filePath(QStringLiteral(u"出力 2026"));
  QVERIFY(QDir().mkpath(before) && QDir().mkpath(folder));
  sandbox.WriteIni(
      "[Config]\r\nSaveFolder=" + QUrl::fromLocalFile(before).toEncoded().toStdString() + "\r\n");
  {
    Window window(sandbox);
    window.UseScriptedWorkers();
    window.workers.result = result;
    window.dialog.answer = folder + QStringLiteral(u"/東京.csv");
    window->btnAction->click();
    QCOMPARE(window.dialog.asked.size(), 1);
    QCOMPARE(window.dialog.asked[0].folder, before);
    // The worker stands for the harvest, which creates the file, or not.
    if (fileCreated) QVERIFY(QFile(*window.dialog.answer).open(QIODevice::WriteOnly));
    window.workers.Release();
    QTRY_VERIFY(window->btnAction->isEnabled());
    QVERIFY(window->SaveSettings());
  }
  // Kept as a file URL: plain ASCII in the code page 932 file.
  const QString expected = kept ? folder : before;
  const std::string ini = sandbox.ReadIni().value_or("");
  const QByteArray url = QUrl::fromLocalFile(expected).toEncoded();
  QVERIFY2(ini.find("SaveFolder=" + url.toStdString() + "\r\n") != std::string::npos, ini.c_str());

  Window window(sandbox);
  UserTick(window.List("lstArea"), 0, true);
  UserTick(window.List("lstCtgr"), 0, true);
  window->btnAction->click();  // The dialog is cancelled: no run.
  QCOMPARE(window.dialog.asked.size(), 1);
  QCOMPARE(window.dialog.asked[0].folder, expected);
  QCOMPARE(window.dialog.asked[0].fileName, QStringLiteral(u"建設業者一覧.csv"));
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::LastFolderTest)
#include "last_folder_test.moc"
