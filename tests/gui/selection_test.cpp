// The selection lists, their select-all boxes, and the area list from the
// database.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QWheelEvent>
#include <QtTest>

#include "app/area_lists.h"
#include "gui_support.h"

namespace orvane::test {

// Each slot builds its own Sandbox and Window, so no test sees ticks, database changes or messages
// left by another slot.
class SelectionTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void BoxFollowsTheListWithoutItsHandler_data();
  void BoxFollowsTheListWithoutItsHandler();
  void SpaceBarTicksTheCurrentItem();
  void PickingAnAreaModeRefillsTheListAndClearsTheTicks();
  void AreaModeIsPickedByKeysAndWheel_data();
  void AreaModeIsPickedByKeysAndWheel();
  void DatabaseErrorIsShownAndLeavesTheListEmpty_data();
  void DatabaseErrorIsShownAndLeavesTheListEmpty();
  void PrefectureWithoutCitiesGivesAnEmptyList();
  void SelectionSnapshotIsCodePage932();
};

// Both rows run the same checks, once on the area list with its box and once on the category list
// with its box, passing the names to window.List and window.Box.
void SelectionTest::BoxFollowsTheListWithoutItsHandler_data() {
  QTest::addColumn<QByteArray>("list");
  QTest::addColumn<QByteArray>("box");
  QTest::newRow("areas") << QByteArray("lstArea") << QByteArray("chkArea");
  QTest::newRow("categories") << QByteArray("lstCtgr") << QByteArray("chkCtgr");
}

// Checks the link in both directions: clicking the box sets every item to match it, and ticking or
// unticking items by hand sets the box to match the list, all without any message box appearing.
void SelectionTest::BoxFollowsTheListWithoutItsHandler() {
  QFETCH(QByteArray, list);
  QFETCH(QByteArray, box);
  Sandbox sandbox;
  Window window(sandbox);
  QListWidget& items = window.List(list.constData());
  QCheckBox& all = window.Box(box.constData());
  // One '1' per item, so the expected string fits whatever length the list has.
  const QString allTicked(items.count(), u'1');

  QTest::mouseClick(&all, Qt::LeftButton);
  QVERIFY(all.isChecked());
  QCOMPARE(Ticks(items), allTicked);

  // Unticking one item unticks the box, and only that item.
  UserTick(items, 3, false);
  QVERIFY(!all.isChecked());
  // replace(3, 1, '0') turns only the fourth character into '0': with 58 items the expected string
  // is 111, then 0, then 54 ones.
  QCOMPARE(Ticks(items), QString(allTicked).replace(3, 1, u'0'));

  // Ticking the last unticked item ticks the box.
  UserTick(items, 3, true);
  QVERIFY(all.isChecked());
  QCOMPARE(Ticks(items), allTicked);

  // A second click on the ticked box clears every item, not only the box itself.
  QTest::mouseClick(&all, Qt::LeftButton);
  QVERIFY(!all.isChecked());
  QCOMPARE(Ticks(items), QString(items.count(), u'0'));
  QVERIFY(window.messages.shown.isEmpty());
}

// Space ticks the current row alone: with row 2 current, the 58 categories read 001 followed by 55
// zeros. The box stays unticked because other rows are still unticked.
void SelectionTest::SpaceBarTicksTheCurrentItem() {
  Sandbox sandbox;
  Window window(sandbox);
  QListWidget& lstCtgr = window.List("lstCtgr");
  lstCtgr.setCurrentRow(2);
  QTest::keyClick(&lstCtgr, Qt::Key_Space);
  QCOMPARE(Ticks(lstCtgr), QStringLiteral("001").leftJustified(58, u'0'));
  QVERIFY(!window.Box("chkCtgr").isChecked());
}

// Starts with every prefecture ticked, then picks mode 13. The list must be replaced by that
// prefecture's cities from the data, with every tick and the box cleared and row 0 made current.
void SelectionTest::PickingAnAreaModeRefillsTheListAndClearsTheTicks() {
  Sandbox sandbox;
  Window window(sandbox);
  QListWidget& lstArea = window.List("lstArea");
  QCheckBox& chkArea = window.Box("chkArea");
  QTest::mouseClick(&chkArea, Qt::LeftButton);
  QVERIFY(chkArea.isChecked());

  UserPicksArea(window.Combo(), 13);
  const QStringList tokyo = CitiesInData(13);
  QCOMPARE(Texts(lstArea), tokyo);
  QCOMPARE(lstArea.item(0)->text(), QStringLiteral(u"千代田区"));
  QVERIFY(!chkArea.isChecked());
  QCOMPARE(Ticks(lstArea), QString(tokyo.size(), u'0'));
  QCOMPARE(lstArea.currentRow(), 0);

  // Ticking every city ticks the box.
  for (int row = 0; row < lstArea.count(); ++row) UserTick(lstArea, row, true);
  QVERIFY(chkArea.isChecked());

  // Going back to mode 0 gives the 47 prefecture items, again all unticked, even though every city
  // was ticked just before.
  UserPicksArea(window.Combo(), 0);
  QCOMPARE(Texts(lstArea), PrefectureItems());
  QCOMPARE(Ticks(lstArea), QString(47, u'0'));
  QVERIFY(!chkArea.isChecked());
  QVERIFY(window.messages.shown.isEmpty());
}

// Down and one wheel notch both move from mode 0 to mode 1, while End jumps to the last mode, 47.
void SelectionTest::AreaModeIsPickedByKeysAndWheel_data() {
  QTest::addColumn<int>("key");  // 0: a notch of the wheel towards the user.
  QTest::addColumn<int>("picked");
  QTest::newRow("Down") << int(Qt::Key_Down) << 1;
  QTest::newRow("End") << int(Qt::Key_End) << 47;
  QTest::newRow("wheel") << 0 << 1;
}

void SelectionTest::AreaModeIsPickedByKeysAndWheel() {
  QFETCH(int, key);
  QFETCH(int, picked);
  Sandbox sandbox;
  Window window(sandbox);
  QComboBox& combo = window.Combo();
  // The box is ticked first, so an unticked box afterwards shows that the pick's handler cleared
  // it.
  QTest::mouseClick(&window.Box("chkArea"), Qt::LeftButton);
  if (key != 0) {
    QTest::keyClick(&combo, static_cast<Qt::Key>(key));
  } else {
    const QPointF at = combo.rect().center();
    // Angle delta (0, -120) is one standard notch. Both positions are the combo's centre, with no
    // buttons or modifiers and no inversion.
    QWheelEvent wheel(at, combo.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&combo, &wheel);
  }
  QCOMPARE(combo.currentIndex(), picked);
  // The pick's handler ran: the cities, unticked.
  QCOMPARE(Texts(window.List("lstArea")), CitiesInData(picked));
  QVERIFY(!window.Box("chkArea").isChecked());
}

// An empty damage string damages the whole database file; otherwise the statement is run on the
// database. Each row gives the exact message text expected.
void SelectionTest::DatabaseErrorIsShownAndLeavesTheListEmpty_data() {
  QTest::addColumn<QByteArray>("damage");
  QTest::addColumn<QString>("error");
  QTest::newRow("not a database") << QByteArray() << QStringLiteral("file is not a database.");
  QTest::newRow("no city table") << QByteArray("DROP TABLE T01_CITY")
                                 << QStringLiteral("no such table: T01_CITY.");
}

void SelectionTest::DatabaseErrorIsShownAndLeavesTheListEmpty() {
  QFETCH(QByteArray, damage);
  QFETCH(QString, error);
  Sandbox sandbox;
  Window window(sandbox);
  if (damage.isEmpty()) {
    sandbox.DamageDatabase();
  } else {
    sandbox.ChangeDatabase(damage.constData());
  }
  // The box is ticked before the pick so that a still-ticked box later proves the clearing step
  // after loading was never reached.
  QTest::mouseClick(&window.Box("chkArea"), Qt::LeftButton);

  UserPicksArea(window.Combo(), 13);
  // Exactly one message is allowed: the database error text, the program caption and the error
  // icon.
  QCOMPARE(window.List("lstArea").count(), 0);
  QCOMPARE(window.messages.shown.size(), 1);
  QCOMPARE(window.messages.shown[0].text, error);
  QCOMPARE(window.messages.shown[0].caption, QStringLiteral("Orvane"));
  QCOMPARE(window.messages.shown[0].flags, mb::kIconError);
  // The rest of the pick was abandoned with the error.
  QVERIFY(window.Box("chkArea").isChecked());
}

// The inner scope destroys the first window after its close, so the second Window starts from what
// that close saved.
void SelectionTest::PrefectureWithoutCitiesGivesAnEmptyList() {
  Sandbox sandbox;
  // Only the cities of area 47 are removed, so the other modes still have their cities.
  sandbox.ChangeDatabase("DELETE FROM T01_CITY WHERE AreaID = 47");
  {
    Window window(sandbox);
    UserPicksArea(window.Combo(), 47);
    QCOMPARE(window.List("lstArea").count(), 0);
    QVERIFY(!window.Box("chkArea").isChecked());
    QVERIFY(window->close());
    QVERIFY(window.messages.shown.isEmpty());
  }
  // Restored, the empty list has no unticked item, so its box is ticked.
  Window again(sandbox);
  QCOMPARE(again.Combo().currentIndex(), 47);
  QCOMPARE(again.List("lstArea").count(), 0);
  // An empty list has no current row, so -1.
  QCOMPARE(again.List("lstArea").currentRow(), -1);
  QVERIFY(again.Box("chkArea").isChecked());
  QVERIFY(again.messages.shown.isEmpty());
}

// Compares the snapshot with what was picked. It expects mode 13 and its text, one entry per city
// in the data with only the first ticked, and all 58 categories with only row 3 ticked.
void SelectionTest::SelectionSnapshotIsCodePage932() {
  Sandbox sandbox;
  Window window(sandbox);
  UserPicksArea(window.Combo(), 13);
  UserTick(window.List("lstArea"), 0, true);
  UserTick(window.List("lstCtgr"), 3, true);

  const SelectionSnapshot selection = window->TakeSelection();
  QCOMPARE(selection.areaMode, 13);
  QCOMPARE(selection.areaModeText, Sj(QStringLiteral(u"東京都")));
  QCOMPARE(selection.areas.size(), static_cast<std::size_t>(CitiesInData(13).size()));
  QCOMPARE(selection.areas[0].text, Sj(QStringLiteral(u"千代田区")));
  QVERIFY(selection.areas[0].ticked);
  QVERIFY(!selection.areas[1].ticked);
  QCOMPARE(selection.categories.size(), std::size_t{58});
  QCOMPARE(selection.categories[3].text, Sj(QStringLiteral(u"（特定）建築工事業")));
  QVERIFY(selection.categories[3].ticked);
  // A single ticked city does not count as all areas selected.
  QVERIFY(!selection.selectAllAreas);
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::SelectionTest)
#include "selection_test.moc"
