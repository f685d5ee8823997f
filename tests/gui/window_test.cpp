// The window as it opens: layout, captions, fonts, tab order, initial
// states, the deferred start-up, and the end without an area database.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/area_lists.h"
#include "gui_support.h"

namespace orvane::test {

// Each test builds its own Sandbox and window, so no state passes from one test to the next.
class WindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void OpensAsAFixedWindowOfTheDesignedSize();
  void ControlsStandWhereDesigned_data();
  void ControlsStandWhereDesigned();
  void CaptionsAreExact_data();
  void CaptionsAreExact();
  void InitialStates();
  void AreaDropDownShowsTwentyRows();
  void FontsDrawJapanese();
  void TabOrderFollowsTheDesign();
  void SettingsAreLoadedOnlyAfterTheWindowIsShown();
  void MissingDatabaseEndsTheProgram_data();
  void MissingDatabaseEndsTheProgram();
  void ClosingDuringARunAsksFirst();
  void RestoringFromMinimisedStartsNothing();
};

void WindowTest::OpensAsAFixedWindowOfTheDesignedSize() {
  Sandbox sandbox;
  Window window(sandbox);
  QCOMPARE(window->windowTitle(), QStringLiteral("Orvane"));
  // Minimum and maximum equal the size, so the window cannot be resized; without the maximise hint
  // the title bar offers only minimise.
  QCOMPARE(window->size(), QSize(456, 326));
  QCOMPARE(window->minimumSize(), QSize(456, 326));
  QCOMPARE(window->maximumSize(), QSize(456, 326));
  QCOMPARE(window->pos(), QPoint(0, 0));
  const Qt::WindowFlags flags = window->windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
}

void WindowTest::ControlsStandWhereDesigned_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::newRow("chkArea") << QStringLiteral("chkArea") << QRect(11, 14, 95, 14);
  QTest::newRow("cmbArea") << QStringLiteral("cmbArea") << QRect(108, 10, 110, 20);
  QTest::newRow("lstArea") << QStringLiteral("lstArea") << QRect(8, 34, 210, 228);
  QTest::newRow("chkCtgr") << QStringLiteral("chkCtgr") << QRect(230, 14, 100, 14);
  QTest::newRow("lstCtgr") << QStringLiteral("lstCtgr") << QRect(227, 34, 220, 260);
  QTest::newRow("btnAction") << QStringLiteral("btnAction") << QRect(8, 266, 104, 28);
  QTest::newRow("btnCancel") << QStringLiteral("btnCancel") << QRect(113, 266, 105, 28);
  QTest::newRow("prgBar") << QStringLiteral("prgBar") << QRect(0, 310, 456, 16);
}

void WindowTest::ControlsStandWhereDesigned() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  Sandbox sandbox;
  Window window(sandbox);
  auto* control = window->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  // geometry() is relative to the parent widget, in pixels; a control that is renamed or moved
  // fails here.
  QCOMPARE(control->geometry(), geometry);
}

void WindowTest::CaptionsAreExact_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::newRow("chkArea") << QStringLiteral("chkArea") << QStringLiteral(u" 地域の選択 : ");
  QTest::newRow("chkCtgr") << QStringLiteral("chkCtgr") << QStringLiteral(u" 業種の選択 : ");
  QTest::newRow("btnAction") << QStringLiteral("btnAction") << QStringLiteral(u"取得開始 (&R)");
  QTest::newRow("btnCancel") << QStringLiteral("btnCancel") << QStringLiteral(u"キャンセル (&C)");
}

void WindowTest::CaptionsAreExact() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  Sandbox sandbox;
  Window window(sandbox);
  // QAbstractButton covers both the check boxes and the push buttons in the rows.
  auto* button = window->findChild<QAbstractButton*>(name);
  QVERIFY(button != nullptr);
  QCOMPARE(button->text(), caption);
}

void WindowTest::InitialStates() {
  Sandbox sandbox;
  Window window(sandbox);
  auto* lblStatus = window->findChild<QLabel*>(QStringLiteral("lblStatus"));
  QCOMPARE(lblStatus->text(), QStringLiteral(u"\u3000\u3000"));
  // right() is x + width - 1, hence the + 1: the label ends at pixel 446, and with right alignment
  // a longer text grows leftwards.
  QCOMPARE(lblStatus->geometry().right() + 1, 446);  // The right edge stays put.
  QCOMPARE(lblStatus->geometry().top(), 297);
  QVERIFY(lblStatus->alignment().testFlag(Qt::AlignRight));

  QVERIFY(window->findChild<QPushButton*>(QStringLiteral("btnAction"))->isEnabled());
  QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("btnCancel"))->isEnabled());
  QVERIFY(!window.Box("chkArea").isChecked());
  QVERIFY(!window.Box("chkCtgr").isChecked());

  QComboBox& cmbArea = window.Combo();
  QCOMPARE(cmbArea.count(), 48);
  QCOMPARE(cmbArea.currentIndex(), 0);
  QCOMPARE(cmbArea.itemText(0), QStringLiteral(u"（全都道府県）"));
  // The combo's first entry is the whole country, so 東京都 sits at 13 here; lstArea has no such
  // entry, so there it is row 12 (kTokyo) and 沖縄県 is row 46.
  QCOMPARE(cmbArea.itemText(13), QStringLiteral(u"東京都"));
  QVERIFY(!cmbArea.isEditable());

  QCOMPARE(Texts(window.List("lstArea")), PrefectureItems());
  QCOMPARE(window.List("lstArea").item(46)->text(), QStringLiteral(u"沖縄県"));
  const QStringList categories = Texts(window.List("lstCtgr"));
  QCOMPARE(categories.size(), 58);
  QCOMPARE(categories.first(), QStringLiteral(u"（一般）土木工事業"));
  QCOMPARE(categories[27], QStringLiteral(u"（特定）しゆんせつ工事業"));
  QCOMPARE(categories.last(), QStringLiteral(u"（特定）解体工事業"));
  QCOMPARE(window.List("lstArea").visualItemRect(window.List("lstArea").item(0)).height(), 16);

  auto* prgBar = window->findChild<QProgressBar*>(QStringLiteral("prgBar"));
  QCOMPARE(prgBar->value(), 0);
  QCOMPARE(prgBar->maximum(), 100);

  auto* saveDlg = window->findChild<TSaveDialog*>(QStringLiteral("saveDlg"));
  QVERIFY(saveDlg != nullptr);
  QCOMPARE(saveDlg->Options.title, QStringLiteral(u"取得情報の保存先を指定してください"));
  QCOMPARE(saveDlg->Options.nameFilters, (QStringList{QStringLiteral(u"CSVファイル (*.csv)"),
                                                      QStringLiteral(u"Excel ブック (*.xlsx)")}));
  // The replace question comes from the program's own message box instead of the dialog.
  QVERIFY(!saveDlg->Options.overwritePrompt);
}

void WindowTest::AreaDropDownShowsTwentyRows() {
  Sandbox sandbox;
  Window window(sandbox);
  QComboBox& cmbArea = window.Combo();
  cmbArea.showPopup();
  QAbstractItemView& view = *cmbArea.view();
  // The popup may show after showPopup returns, hence the retry before measuring.
  QTRY_VERIFY(view.isVisible());
  int whole = 0;
  // A row counts only if its whole rectangle lies inside the viewport, so a half-shown row at the
  // bottom does not make 21.
  for (int row = 0; row < cmbArea.count(); ++row) {
    const QRect item = view.visualRect(view.model()->index(row, 0));
    if (view.viewport()->rect().contains(item)) ++whole;
  }
  cmbArea.hidePopup();
  QCOMPARE(whole, 20);
}

void WindowTest::FontsDrawJapanese() {
  Sandbox sandbox;
  Window window(sandbox);
  struct Expected {
    QWidget* widget;
    int pixelSize;
  };
  for (const Expected& e :
       {Expected{window.form.get(), 12}, Expected{&window.Box("chkArea"), 12},
        Expected{&window.List("lstArea"), 13}, Expected{&window.List("lstCtgr"), 13}}) {
    const QFont font = e.widget->font();
    QCOMPARE(font.pixelSize(), e.pixelSize);
    // Only the first requested family is checked; the face actually drawn may be a substitute.
    QCOMPARE(font.families().value(0), QStringLiteral(u"ＭＳ Ｐゴシック"));
    // Whichever face stands in, it has the kanji and kana of the captions.
    const QFontMetrics metrics(font);
    // The ideographic space and a full-width bracket join the kanji and kana in this check.
    for (const char32_t c : {U'東', U'業', U'キ', U'（', U'\u3000'}) {
      // The failure message names the face that stood in.
      QVERIFY2(metrics.inFontUcs4(c), qPrintable(QFontInfo(font).family()));
    }
  }
}

void WindowTest::TabOrderFollowsTheDesign() {
  Sandbox sandbox;
  Window window(sandbox);
  const QStringList designed = {QStringLiteral("chkArea"),  QStringLiteral("cmbArea"),
                                QStringLiteral("lstArea"),  QStringLiteral("chkCtgr"),
                                QStringLiteral("lstCtgr"),  QStringLiteral("btnAction"),
                                QStringLiteral("btnCancel")};
  QStringList order;
  QWidget* start = window->findChild<QWidget*>(designed.first());
  QWidget* w = start;
  // Walks the focus chain once round from chkArea and records each designed name the first time it
  // is met; other widgets in the chain are passed over, so only the relative order is tested.
  do {
    if (designed.contains(w->objectName()) && !order.contains(w->objectName())) {
      order << w->objectName();
    }
    w = w->nextInFocusChain();
  } while (w != start);
  QCOMPARE(order, designed);
  // The progress bar must never take focus, or it would join the tab order.
  QCOMPARE(window->findChild<QWidget*>(QStringLiteral("prgBar"))->focusPolicy(), Qt::NoFocus);
}

void WindowTest::SettingsAreLoadedOnlyAfterTheWindowIsShown() {
  Sandbox sandbox;
  sandbox.WriteIni("[Config]\r\nCategory=1\r\n");
  RecordingMessageBox messages;
  ScriptedFileDialog dialog;
  // TFrmMain is built directly, so show() is the test's own step.
  TFrmMain form(sandbox.Path(), messages, dialog);
  QVERIFY(form.DatabaseFound());
  form.show();
  // Right after show() nothing is loaded yet; Ticks gives one character per row, and the first row
  // turns to 1 only once the posted start-up has run.
  QCOMPARE(Ticks(*form.findChild<QListWidget*>(QStringLiteral("lstCtgr"))).left(1),
           QStringLiteral("0"));
  QTRY_COMPARE(Ticks(*form.findChild<QListWidget*>(QStringLiteral("lstCtgr"))).left(1),
               QStringLiteral("1"));
}

void WindowTest::MissingDatabaseEndsTheProgram_data() {
  QTest::addColumn<int>("database");
  QTest::addColumn<bool>("hasIni");
  QTest::newRow("no database file") << int(Sandbox::Database::kNone) << false;
  QTest::newRow("no database file, a settings file") << int(Sandbox::Database::kNone) << true;
  QTest::newRow("no db folder") << int(Sandbox::Database::kNoFolder) << false;
  QTest::newRow("a db folder that cannot be looked into") << int(Sandbox::Database::kLoop) << false;
}

void WindowTest::MissingDatabaseEndsTheProgram() {
  QFETCH(int, database);
  QFETCH(bool, hasIni);
  Sandbox sandbox(static_cast<Sandbox::Database>(database));
  const std::string ini = "[Config]\r\nCategory=1\r\nAreasel=13\r\n";
  if (hasIni) sandbox.WriteIni(ini);
  {
    // The window lives in this block, so it is destroyed before the settings file and the db
    // folder are checked below.
    Window window(sandbox);
    QVERIFY(!window->DatabaseFound());
    // Exactly one message, the settings error, is shown.
    QCOMPARE(window.messages.shown.size(), 1);
    QCOMPARE(window.messages.shown[0].text,
             QStringLiteral(u"DBファイルの設定が正しくありません。\n管理者に確認してください。"));
    QCOMPARE(window.messages.shown[0].caption, QStringLiteral(u"設定エラー"));
    QCOMPARE(window.messages.shown[0].flags, 0x40040u);
    QVERIFY(window->TerminateRequested());
    // Fifty-eight zeros: no category was ticked, not even from Category=1 in the settings.
    QCOMPARE(Ticks(window.List("lstCtgr")), QString(58, u'0'));  // Nothing loaded.
  }
  // Ending for want of a database writes nothing: an existing settings file is left byte for byte,
  // and none is created.
  QCOMPARE(sandbox.ReadIni(), hasIni ? std::optional<std::string>(ini) : std::nullopt);
  // symlink_status looks at the db entry without following it, so the looping case still counts as
  // present; only kNoFolder has none.
  QVERIFY(std::filesystem::exists(std::filesystem::symlink_status(sandbox.DbDir())) ==
          (database != int(Sandbox::Database::kNoFolder)));
}

void WindowTest::ClosingDuringARunAsksFirst() {
  Sandbox sandbox;
  Window window(sandbox);
  window->SetRunningControls(true);
  window.messages.answers = {mb::kIdNo};
  QVERIFY(!window->close());
  QVERIFY(window->isVisible());
  QCOMPARE(window.messages.shown.size(), 1);
  QCOMPARE(window.messages.shown[0].text, QStringLiteral(u"取得処理の実行中ですが終了しますか？"));
  QCOMPARE(window.messages.shown[0].caption, QStringLiteral(u"終了確認"));
  QCOMPARE(window.messages.shown[0].flags, 0x40024u);
  QCOMPARE(window->RunState, 0);
  QVERIFY(!sandbox.ReadIni());  // Nothing saved while a run is on.

  // Yes, with the worker already gone: the program's own message loop
  // ends, with the selection saved.
  UserTick(window.List("lstCtgr"), 0, true);
  window.messages.answers = {mb::kIdYes};
  // close() is called from inside QApplication::exec(), so the quit the program asks for can end
  // it with 0; the 5-second timer ends it with 1 if nothing does.
  QTimer::singleShot(0, window.form.get(), [&] { QVERIFY(!window->close()); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
  QCOMPARE(QApplication::exec(), 0);
  QCOMPARE(window->RunState, 5);
  QVERIFY(window->TerminateRequested());
  // The first category, ticked above, is saved as Category=1 on the way out.
  QVERIFY(sandbox.ReadIni().value_or("").find("Category=1") != std::string::npos);
}

void WindowTest::RestoringFromMinimisedStartsNothing() {
  Sandbox sandbox;
  Window window(sandbox);
  // Loaded again, this would tick the first category.
  sandbox.WriteIni("[Config]\r\nCategory=1\r\n");
  window->showMinimized();
  window->showNormal();
  // Delivers any start-up event the restore posted; none must be queued, so the lists stay as they
  // were.
  QCoreApplication::sendPostedEvents(window.form.get(), TFrmMain::kStartupEvent);
  QCOMPARE(Ticks(window.List("lstCtgr")), QString(58, u'0'));
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::WindowTest)
#include "window_test.moc"
