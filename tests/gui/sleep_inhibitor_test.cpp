// The inhibitor lock that keeps the machine awake during a run: asked of
// logind with the run's reason, held as its file descriptor, let go by
// closing it; without a system bus nothing happens. Run twice: once with a
// fake logind on a private bus (ORVANE_FAKE_LOGIN1), once without a bus.
#include "app/sleep_inhibitor.h"

#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QSignalSpy>
#include <QtTest>

namespace orvane::test {

// logind's Inhibit: hands out the write end of a pipe, so that the test
// sees through the read end when the lock is let go.
class FakeLogin1 : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  ~FakeLogin1() override {
    if (readEnd >= 0) ::close(readEnd);
  }
  QList<QStringList> calls;
  int readEnd = -1;

  // The lock is held while any copy of the write end is open.
  bool LockOpen() const {
    pollfd watched{readEnd, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 0;
  }

 public Q_SLOTS:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                  const QString& mode) {
    calls << QStringList{what, who, why, mode};
    int ends[2];
    if (::pipe(ends) != 0) return {};
    readEnd = ends[0];
    const QDBusUnixFileDescriptor handed(ends[1]);  // A copy goes out.
    ::close(ends[1]);
    return handed;
  }
};

class SleepInhibitorTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void HeldForTheRunAndLetGo();
  void NoBusNoLock();
};

void SleepInhibitorTest::HeldForTheRunAndLetGo() {
  if (!qEnvironmentVariableIsSet("ORVANE_FAKE_LOGIN1")) QSKIP("no private bus");
  QDBusConnection serviceSide =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-login1"));
  FakeLogin1 login1;
  QVERIFY(serviceSide.registerObject(QStringLiteral("/org/freedesktop/login1"), &login1,
                                     QDBusConnection::ExportAllSlots));
  QVERIFY(serviceSide.registerService(QStringLiteral("org.freedesktop.login1")));

  SleepInhibitor inhibitor;
  QSignalSpy answered(&inhibitor, &SleepInhibitor::Answered);
  inhibitor.Take();
  inhibitor.Take();  // Already asked: no second lock.
  QTRY_COMPARE(answered.size(), 1);
  QVERIFY(inhibitor.Held());
  QCOMPARE(login1.calls.size(), 1);
  QCOMPARE(login1.calls[0],
           (QStringList{QStringLiteral("sleep:idle"), QStringLiteral("Orvane"),
                        QStringLiteral(u"業者情報を取得中"), QStringLiteral("block")}));
  QVERIFY(login1.LockOpen());

  inhibitor.Release();
  QVERIFY(!inhibitor.Held());
  QTRY_VERIFY(!login1.LockOpen());

  // Let go before the answer came: the lock that comes is dropped.
  inhibitor.Take();
  inhibitor.Release();
  QTRY_COMPARE(login1.calls.size(), 2);
  QTRY_VERIFY(!login1.LockOpen());
  QVERIFY(!inhibitor.Held());
  serviceSide.unregisterService(QStringLiteral("org.freedesktop.login1"));
}

void SleepInhibitorTest::NoBusNoLock() {
  if (qEnvironmentVariableIsSet("ORVANE_FAKE_LOGIN1")) QSKIP("a bus is there");
  SleepInhibitor inhibitor;
  QSignalSpy answered(&inhibitor, &SleepInhibitor::Answered);
  inhibitor.Take();
  QTRY_COMPARE(answered.size(), 1);
  QCOMPARE(answered[0][0].toBool(), false);
  QVERIFY(!inhibitor.Held());
  inhibitor.Release();
}

}  // namespace orvane::test

int main(int argc, char** argv) {
  // The fake logind lives on the private session bus, which stands in for
  // the system bus here.
  if (qEnvironmentVariableIsSet("ORVANE_FAKE_LOGIN1")) {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
  }
  QCoreApplication app(argc, argv);
  orvane::test::SleepInhibitorTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "sleep_inhibitor_test.moc"
