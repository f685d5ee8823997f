// Taskbar progress as the launcher entry signal on the session bus. ctest
// runs this twice: inside a private session bus (dbus-run-session, with
// ORVANE_EXPECT_SESSION_BUS=1), where a second connection listens to the
// signals, and with a bus address that leads nowhere.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "app/w7taskbar.h"
#include "standin_window.h"

namespace orvane::test {
namespace {

// One launcher entry signal: the application URI and the property map it carried.
struct Update {
  QString appUri;
  QVariantMap properties;
};

// Collects the launcher entry signals that reach its own connection.
class Listener : public QObject {
  Q_OBJECT

 public:
  Listener()
      : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                           QStringLiteral("listener"))) {
    // An empty service and path match the Update signal from any sender; ok records whether the
    // match was added, and tests check it before they rely on updates.
    ok = bus_.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                      QStringLiteral("Update"), this, SLOT(Received(QDBusMessage)));
  }
  // The connection was opened under a name, so it is closed by that name.
  ~Listener() override { QDBusConnection::disconnectFromBus(QStringLiteral("listener")); }

  bool ok = false;
  QList<Update> updates;

 private Q_SLOTS:
  void Received(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    Update update;
    update.appUri = args.value(0).toString();
    // The second argument arrives as a D-Bus dict and is cast to a QVariantMap, so rows can
    // compare it whole.
    update.properties = qdbus_cast<QVariantMap>(args.value(1));
    updates << update;
  }

 private:
  QDBusConnection bus_;
};

// Set to 1 by the run inside a private session bus; tests that need a bus, or need its absence,
// skip in the other run.
bool ExpectBus() { return qEnvironmentVariable("ORVANE_EXPECT_SESSION_BUS") == u"1"; }

}  // namespace

class TaskbarTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void WithoutASessionBusNothingIsHeld();
  void ValuesAndStatesBecomeLauncherEntrySignals_data();
  void ValuesAndStatesBecomeLauncherEntrySignals();
  void ARunShowsItsProgressAndClearsItAtTheEnd();
  void EveryEndingClearsTheProgress_data();
  void EveryEndingClearsTheProgress();
};

// With a bus address that leads nowhere, initialisation and both calls report failure, and a new
// window marks its taskbar as not ready.
void TaskbarTest::WithoutASessionBusNothingIsHeld() {
  if (ExpectBus()) QSKIP("a session bus is there");
  QVERIFY(!InitializeTaskbarAPI());
  QVERIFY(!SetTaskbarProgressValue(1, 2));
  QVERIFY(!SetTaskbarProgressState(tbpsNormal));
  Sandbox sandbox;
  Window window(sandbox);
  QVERIFY(!window->FTaskbarReady);
}

void TaskbarTest::ValuesAndStatesBecomeLauncherEntrySignals_data() {
  QTest::addColumn<int>("state");  // -1: a value call.
  QTest::addColumn<qulonglong>("completed");
  QTest::addColumn<qulonglong>("total");
  QTest::addColumn<QVariantMap>("properties");
  const QString progress = QStringLiteral("progress");
  const QString visible = QStringLiteral("progress-visible");
  QTest::newRow("1 of 4") << -1 << 1ull << 4ull << QVariantMap{{progress, 0.25}, {visible, true}};
  QTest::newRow("all") << -1 << 7ull << 7ull << QVariantMap{{progress, 1.0}, {visible, true}};
  // A completed count beyond the total is shown full, and a zero total shows 0.0.
  QTest::newRow("past the end") << -1 << 9ull << 7ull
                                << QVariantMap{{progress, 1.0}, {visible, true}};
  QTest::newRow("no total") << -1 << 0ull << 0ull << QVariantMap{{progress, 0.0}, {visible, true}};
  // A state alone sends only progress-visible: hidden for tbpsNone, shown for tbpsNormal.
  QTest::newRow("tbpsNone") << int(tbpsNone) << 0ull << 0ull << QVariantMap{{visible, false}};
  QTest::newRow("tbpsNormal") << int(tbpsNormal) << 0ull << 0ull << QVariantMap{{visible, true}};
}

void TaskbarTest::ValuesAndStatesBecomeLauncherEntrySignals() {
  if (!ExpectBus()) QSKIP("no session bus here");
  QFETCH(int, state);
  QFETCH(qulonglong, completed);
  QFETCH(qulonglong, total);
  QFETCH(QVariantMap, properties);
  Listener listener;
  QVERIFY(listener.ok);
  QVERIFY(InitializeTaskbarAPI());
  if (state < 0) {
    QVERIFY(SetTaskbarProgressValue(completed, total));
  } else {
    QVERIFY(SetTaskbarProgressState(static_cast<TTaskBarProgressState>(state)));
  }
  // Waits for the signal to cross the bus; exactly one update per call is expected.
  QTRY_COMPARE(listener.updates.size(), 1);
  QCOMPARE(listener.updates[0].appUri, QStringLiteral("application://orvane.desktop"));
  QCOMPARE(listener.updates[0].properties, properties);
}

void TaskbarTest::ARunShowsItsProgressAndClearsItAtTheEnd() {
  if (!ExpectBus()) QSKIP("no session bus here");
  Listener listener;
  QVERIFY(listener.ok);
  StandinWindow run;
  QVERIFY(run->FTaskbarReady);
  run.Tick({kTokyo}, {kGeneralBuilding, kSpecificBuilding});  // Two searches.
  run.Start(run.PathOf(QStringLiteral("out.csv")));
  QTRY_VERIFY_WITH_TIMEOUT(run.Idle(), 20000);
  const QVariantMap hidden{{QStringLiteral("progress-visible"), false}};
  // The run's last signal must hide the progress; it may arrive after Idle, hence the retry.
  QTRY_VERIFY(!listener.updates.isEmpty() && listener.updates.last().properties == hidden);
  // Shown from the first search on, in rows read, never back, up to the
  // whole; then hidden, once.
  const qsizetype shown = listener.updates.size() - 1;
  // At least three shown updates, so at least one lies between the first at 0.0 and the whole at
  // 1.0.
  QVERIFY(shown >= 3);
  double last = -1;
  for (qsizetype i = 0; i < shown; ++i) {
    const QVariantMap& properties = listener.updates[i].properties;
    QCOMPARE(properties.value(QStringLiteral("progress-visible")), QVariant(true));
    const double progress = properties.value(QStringLiteral("progress")).toDouble();
    // Strictly greater, so a repeated value fails as well as a step back.
    QVERIFY2(progress > last, qPrintable(QString::number(progress)));
    last = progress;
  }
  QCOMPARE(listener.updates[0].properties.value(QStringLiteral("progress")).toDouble(), 0.0);
  QCOMPARE(last, 1.0);
}

void TaskbarTest::EveryEndingClearsTheProgress_data() {
  QTest::addColumn<int>("runState");
  QTest::addColumn<bool>("threadRunning");
  QTest::addColumn<int>("harvestResult");
  QTest::newRow("cancelled, the worker stopped") << 2 << false << 1;
  QTest::newRow("cancelled, Cancel pressed again") << 2 << true << 1;
  QTest::newRow("the service's failure") << 0 << false << 2;
}

void TaskbarTest::EveryEndingClearsTheProgress() {
  if (!ExpectBus()) QSKIP("no session bus here");
  QFETCH(int, runState);
  QFETCH(bool, threadRunning);
  QFETCH(int, harvestResult);
  Listener listener;
  QVERIFY(listener.ok);
  Sandbox sandbox;
  Window window(sandbox);
  TFrmMain& form = *window;
  QVERIFY(form.FTaskbarReady);
  // Puts the form into its running look by hand, sets the run fields from the row and presses
  // Cancel: whatever the ending, one signal must hide the progress and Cancel must end disabled.
  form.SetRunningControls(true);
  form.RunState = runState;
  form.FThreadRunning = threadRunning;
  form.FHarvestResult = harvestResult;
  form.btnCancel->click();
  QVERIFY(!form.btnCancel->isEnabled());
  QTRY_COMPARE(listener.updates.size(), 1);
  QCOMPARE(listener.updates[0].properties,
           (QVariantMap{{QStringLiteral("progress-visible"), false}}));
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::TaskbarTest)
#include "taskbar_test.moc"
