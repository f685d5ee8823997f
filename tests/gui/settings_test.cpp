// The selection saved in db/vux.ini and restored at the next start.
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QtTest>
#include <string>

#include "app/area_lists.h"
#include "gui_support.h"
#include "web/ini_file.h"

namespace orvane::test {
namespace {

// Right-pads with '0' to exactly size characters and cuts anything longer. Pad("101", 5) gives
// "10100", Pad("1111", 2) gives "11", and an empty string gives size zeros.
QString Pad(const QString& ticks, qsizetype size) {
  return (ticks + QString(size, u'0')).left(size);
}

// The same CRLF form that the saved files are compared against below.
std::string Config(const std::string& lines) { return "[Config]\r\n" + lines; }

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void LoadRestoresTheSelection_data();
  void LoadRestoresTheSelection();
  void SavedCityModeLoadsBack();
  void ServiceSectionIsReadAndNeverWritten();
  void CloseGoesOnWhenTheFileCannotBeWritten_data();
  void CloseGoesOnWhenTheFileCannotBeWritten();
  void ADamagedDatabaseKeepsTheSavedCityTicks();
};

// Each row gives the ini content or none and says whether the database is damaged before start. It
// then gives the expected category ticks, category box and current row, followed by the area mode,
// area ticks, area box and current row. Expected tick strings are zero-padded by Pad to the list
// length.
void SettingsTest::LoadRestoresTheSelection_data() {
  QTest::addColumn<bool>("hasIni");
  QTest::addColumn<QByteArray>("ini");
  QTest::addColumn<bool>("damagedDatabase");
  QTest::addColumn<QString>("categoryTicks");
  QTest::addColumn<bool>("chkCtgr");
  QTest::addColumn<int>("ctgrCurrent");
  QTest::addColumn<int>("areaMode");
  QTest::addColumn<QString>("areaTicks");
  QTest::addColumn<bool>("chkArea");
  QTest::addColumn<int>("areaCurrent");

  const QString all58(58, u'1');
  const std::string ones58(58, '1');
  QTest::newRow("no settings file")
      << false << QByteArray() << false << QString() << false << 0 << 0 << QString() << false << 0;
  // 58 ones fill every category, so the box is ticked too.
  QTest::newRow("58 ones tick every category and the box")
      << true << QByteArray::fromStdString(Config("Category=" + ones58 + "\r\n")) << false << all58
      << true << 0 << 0 << QString() << false << 0;
  QTest::newRow("57 ones leave the box unticked")
      << true << QByteArray::fromStdString(Config("Category=" + ones58.substr(1) + "\r\n")) << false
      << all58.left(57) << false << 0 << 0 << QString() << false << 0;
  // 62 characters are given, only the first 58 are used, and the box is still ticked.
  QTest::newRow("characters past the list are ignored")
      << true << QByteArray::fromStdString(Config("Category=" + ones58 + "0001\r\n")) << false
      << all58 << true << 0 << 0 << QString() << false << 0;
  // In "0x1Y01" only positions 2 and 5 are '1', so the ticks read 001001 with zeros after. The
  // characters '0', 'x' and 'Y' all count as unticked, and row 2 becomes current.
  QTest::newRow("only a 1 ticks; the first ticked item is current")
      << true << QByteArray::fromStdString(Config("Category=0x1Y01\r\n")) << false
      << QStringLiteral("001001") << false << 2 << 0 << QString() << false << 0;
  // Area comes before Areasel here and is still applied to the city list of mode 13, with row 0,
  // the first ticked, current.
  QTest::newRow("Tokyo with the first and third city ticked")
      << true << QByteArray::fromStdString(Config("Area=101\r\nAreasel=13\r\n")) << false
      << QString() << false << 0 << 13 << QStringLiteral("101") << false << 0;
  // Areasel=0x0D loads as mode 13. The 200 ones are cut to the city count, so every city is ticked
  // and the box with them.
  QTest::newRow("every city of Tokyo ticks the box")
      << true
      << QByteArray::fromStdString(Config("Areasel=0x0D\r\nArea=" + std::string(200, '1') + "\r\n"))
      << false << QString() << false << 0 << 13 << QString(200, u'1') << true << 0;
  // A damaged database would report its error if it were asked.
  QTest::newRow("area mode 0 keeps the designed prefectures without a query")
      << true << QByteArray::fromStdString(Config("Area=0011\r\nAreasel=0\r\n")) << true
      << QString() << false << 0 << 0 << QStringLiteral("0011") << false << 2;
  // "Tokyo" as a mode falls back to mode 0. The damaged database stays silent, and Area=1 ticks
  // the first prefecture.
  QTest::newRow("a mode that is no number counts as 0")
      << true << QByteArray::fromStdString(Config("Areasel=Tokyo\r\nArea=1\r\n")) << true
      << QString() << false << 0 << 0 << QStringLiteral("1") << false << 0;
  // Mode 48 leaves the combo with no current index (-1). Since -1 is not above 0, the prefecture
  // items are expected, and Area=01 ticks and makes current the second one.
  QTest::newRow("a mode past the last prefecture lists the prefectures from the database")
      << true << QByteArray::fromStdString(Config("Areasel=48\r\nArea=01\r\n")) << false
      << QString() << false << 0 << -1 << QStringLiteral("01") << false << 1;
}

void SettingsTest::LoadRestoresTheSelection() {
  QFETCH(bool, hasIni);
  QFETCH(QByteArray, ini);
  QFETCH(bool, damagedDatabase);
  QFETCH(QString, categoryTicks);
  QFETCH(bool, chkCtgr);
  QFETCH(int, ctgrCurrent);
  QFETCH(int, areaMode);
  QFETCH(QString, areaTicks);
  QFETCH(bool, chkArea);
  QFETCH(int, areaCurrent);

  Sandbox sandbox;
  // The ini and the damage must be in place before the Window is built, because loading happens
  // when the window starts.
  if (hasIni) sandbox.WriteIni(ini.toStdString());
  if (damagedDatabase) sandbox.DamageDatabase();
  Window window(sandbox);

  QListWidget& lstCtgr = window.List("lstCtgr");
  QListWidget& lstArea = window.List("lstArea");
  QCOMPARE(Ticks(lstCtgr), Pad(categoryTicks, 58));
  QCOMPARE(window.Box("chkCtgr").isChecked(), chkCtgr);
  QCOMPARE(lstCtgr.currentRow(), ctgrCurrent);
  QCOMPARE(window.Combo().currentIndex(), areaMode);
  // Mode 0 and -1 both compare against the prefecture items; any positive mode compares against
  // that prefecture's cities in the data.
  QCOMPARE(Texts(lstArea), areaMode > 0 ? CitiesInData(areaMode) : PrefectureItems());
  QCOMPARE(Ticks(lstArea), Pad(areaTicks, lstArea.count()));
  QCOMPARE(window.Box("chkArea").isChecked(), chkArea);
  QCOMPARE(lstArea.currentRow(), areaCurrent);
  QVERIFY(window.messages.shown.isEmpty());
  if (areaMode == 13) {
    QCOMPARE(window.Combo().currentText(), QStringLiteral(u"東京都"));
    QCOMPARE(lstArea.item(0)->text(), QStringLiteral(u"千代田区"));
  }
}

// Ticks cities 0 and 5 and category 57 in mode 13, closes, then checks the file byte for byte. It
// expects Category, then Area padded to the city count, then Areasel, each ending in CRLF. A new
// window must restore the ticks and make the first ticked row of each list current.
void SettingsTest::SavedCityModeLoadsBack() {
  Sandbox sandbox;
  {
    Window window(sandbox);
    UserPicksArea(window.Combo(), 13);
    UserTick(window.List("lstArea"), 0, true);
    UserTick(window.List("lstArea"), 5, true);
    UserTick(window.List("lstCtgr"), 57, true);
    QVERIFY(window->close());
  }
  const qsizetype cities = CitiesInData(13).size();
  // For example, with 62 cities this is 100001 followed by 56 zeros.
  const std::string area = Pad(QStringLiteral("100001"), cities).toStdString();
  QCOMPARE(sandbox.ReadIni(),
           std::optional<std::string>("[Config]\r\nCategory=" + std::string(57, '0') +
                                      "1\r\nArea=" + area + "\r\nAreasel=13\r\n"));

  Window again(sandbox);
  QCOMPARE(again.Combo().currentIndex(), 13);
  QCOMPARE(Ticks(again.List("lstArea")).toStdString(), area);
  QCOMPARE(again.List("lstArea").currentRow(), 0);
  QCOMPARE(again.List("lstCtgr").currentRow(), 57);
  QVERIFY(again.messages.shown.isEmpty());
}

// A comment line and a [Service] section sit before [Config]. On save they must come back
// unchanged, the existing Areasel keeps its place, and Category and Area are appended after it.
void SettingsTest::ServiceSectionIsReadAndNeverWritten() {
  Sandbox sandbox;
  const std::string service = "; for the stand-in\r\n[Service]\r\nHost=127.0.0.1:8443\r\nCaFile=" +
                              Sj(QStringLiteral(u"証明書/ca.pem")) + "\r\nPauseMs=0\r\n";
  sandbox.WriteIni(service + "[Config]\r\nAreasel=0\r\n");
  Window window(sandbox);

  const ServiceSettings settings = window->ReadServiceSettings();
  QCOMPARE(settings.host, std::string("127.0.0.1:8443"));
  QCOMPARE(settings.pauseMs, 0);
  // The relative CA path is resolved against AppDir.
  QCOMPARE(settings.caFile, (window->AppDir() / std::filesystem::path(u8"証明書/ca.pem")).string());

  UserTick(window.List("lstCtgr"), 0, true);
  QVERIFY(window->close());
  QCOMPARE(sandbox.ReadIni(),
           std::optional<std::string>(service + "[Config]\r\nAreasel=0\r\nCategory=1" +
                                      std::string(57, '0') + "\r\nArea=" + std::string(47, '0') +
                                      "\r\n"));

  // With no ini, the defaults are the default host, the minimum pause and an empty CA file.
  Sandbox plain;
  const ServiceSettings defaults = Window(plain)->ReadServiceSettings();
  QCOMPARE(defaults.host, std::string(ServiceSettings::kDefaultHost));
  QCOMPARE(defaults.pauseMs, ServiceSettings::kMinimumPauseMs);
  QVERIFY(defaults.caFile.empty());
}

// Each row puts an obstacle at the ini path, or removes the db folder after start. It says whether
// a save error is shown at close and whether a refusal was shown when loading at start.
void SettingsTest::CloseGoesOnWhenTheFileCannotBeWritten_data() {
  QTest::addColumn<QString>("obstacle");
  QTest::addColumn<bool>("told");
  QTest::addColumn<bool>("refusedAtStart");
  QTest::newRow("a folder in the file's place") << QStringLiteral("folder") << true << true;
  // Opening it to read would wait for a writer for good.
  QTest::newRow("a FIFO in the file's place") << QStringLiteral("fifo") << true << true;
  QTest::newRow("a file over 1 MB") << QStringLiteral("huge") << true << true;
  // Readable at start, so it loads without a refusal, but it cannot be written at close.
  QTest::newRow("a read-only file") << QStringLiteral("read-only") << true << false;
  // Links to themselves: neither can be looked at, as without permission.
  QTest::newRow("a settings file that cannot be looked at")
      << QStringLiteral("file loop") << true << false;
  QTest::newRow("a db folder that cannot be looked into any more")
      << QStringLiteral("folder loop") << true << false;
  QTest::newRow("no db folder any more: nothing saved, nothing said")
      << QStringLiteral("no folder") << false << false;
}

void SettingsTest::CloseGoesOnWhenTheFileCannotBeWritten() {
  QFETCH(QString, obstacle);
  QFETCH(bool, told);
  QFETCH(bool, refusedAtStart);
  Sandbox sandbox;
  if (obstacle == QStringLiteral("read-only")) {
    // Root ignores the permission bits, so the write would not fail.
    if (geteuid() == 0) QSKIP("root writes read-only files");
    sandbox.WriteIni(Config("Area=1\r\n"));
    std::filesystem::permissions(sandbox.IniPath(), std::filesystem::perms::owner_read);
  } else if (obstacle == QStringLiteral("folder")) {
    std::filesystem::create_directories(sandbox.IniPath());
  } else if (obstacle == QStringLiteral("fifo")) {
    QCOMPARE(::mkfifo(sandbox.IniPath().c_str(), 0600), 0);
  } else if (obstacle == QStringLiteral("file loop")) {
    // The relative target is the link's own name, so resolving it loops.
    std::filesystem::create_symlink("vux.ini", sandbox.IniPath());
  } else if (obstacle == QStringLiteral("huge")) {
    // 10 bytes of header and 8 of Area=1, plus kMaxSize semicolons, which puts it over the limit.
    sandbox.WriteIni(Config("Area=1\r\n") + std::string(IniFile::kMaxSize, ';'));
  }
  Window window(sandbox);
  // These obstacles are made after the window has loaded, so start sees a normal db folder and
  // shows no refusal.
  if (obstacle == QStringLiteral("no folder") || obstacle == QStringLiteral("folder loop")) {
    std::filesystem::remove_all(sandbox.DbDir());
  }
  if (obstacle == QStringLiteral("folder loop")) {
    std::filesystem::create_directory_symlink("db", sandbox.DbDir());
  }
  UserTick(window.List("lstCtgr"), 0, true);

  // Close must succeed and hide the window whatever the obstacle. A folder row expects two
  // messages: the refusal at start, then the save error last.
  QVERIFY(window->close());
  QVERIFY(!window->isVisible());
  QCOMPARE(window.messages.shown.size(), (told ? 1 : 0) + (refusedAtStart ? 1 : 0));
  if (refusedAtStart) {
    QVERIFY(window.messages.shown[0].text.startsWith(QStringLiteral(
        u"設定ファイルが通常のファイルでないか1MBを超えるため、読み込みませんでした。\n")));
  }
  if (told) {
    QVERIFY(window.messages.shown.last().text.startsWith(
        QStringLiteral(u"選択内容を設定ファイルに保存できませんでした。\n")));
    QCOMPARE(window.messages.shown.last().caption, QStringLiteral("Error"));
    QCOMPARE(window.messages.shown.last().flags, 0x40040u);
  }
  if (obstacle == QStringLiteral("huge")) {
    // Still 18 + kMaxSize bytes, so nothing was written over the oversized file.
    QCOMPARE(std::filesystem::file_size(sandbox.IniPath()), 18 + IniFile::kMaxSize);
  }
  if (obstacle == QStringLiteral("no folder")) QVERIFY(!std::filesystem::exists(sandbox.DbDir()));
}

// The damaged database gives an empty Tokyo list, yet the save keeps Area=101 and Areasel=13 as
// loaded and only appends the changed Category.
void SettingsTest::ADamagedDatabaseKeepsTheSavedCityTicks() {
  Sandbox sandbox;
  sandbox.WriteIni(Config("Area=101\r\nAreasel=13\r\n"));
  sandbox.DamageDatabase();
  Window window(sandbox);
  QCOMPARE(window.List("lstArea").count(), 0);
  UserTick(window.List("lstCtgr"), 0, true);
  QVERIFY(window->close());
  QCOMPARE(sandbox.ReadIni(),
           std::optional<std::string>(
               Config("Area=101\r\nAreasel=13\r\nCategory=1" + std::string(57, '0') + "\r\n")));
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::SettingsTest)
#include "settings_test.moc"
