// One running copy at a time, with real processes of the program.
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/single_instance.h"
#include "gui_support.h"

namespace orvane::test {
namespace {

// True when process `pid` holds a lock on the file, read from /proc/locks
// so that looking never takes the lock away from the program.
bool HoldsLock(qint64 pid, const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return false;
  const QString inode = QStringLiteral(":%1 ").arg(info.st_ino);
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QString text = QString::fromLatin1(line);
    const QStringList fields = text.simplified().split(u' ');
    if (fields.size() > 5 && fields[1] == QStringLiteral("FLOCK") &&
        fields[4] == QString::number(pid) && (fields[5] + u' ').endsWith(inode)) {
      return true;
    }
  }
  return false;
}

}  // namespace

class InstanceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void SecondCopyEndsAtOnceWithOne();
};

void InstanceTest::SecondCopyEndsAtOnceWithOne() {
  Sandbox sandbox;
  const QString program = sandbox.Path() + QStringLiteral("/orvane");
  QVERIFY(QFile::copy(QStringLiteral(ORVANE_BIN_DIR "/orvane"), program));
  QTemporaryDir runtime;
  const QString lockPath = runtime.filePath(QString::fromLatin1(SingleInstance::kLockName));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  const auto start = [&] {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->start(program, {});
    return process;
  };

  const auto first = start();
  QVERIFY(first->waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(HoldsLock(first->processId(), lockPath), 20000);

  const auto second = start();
  QVERIFY(second->waitForFinished(20000));
  QCOMPARE(second->exitStatus(), QProcess::NormalExit);
  QCOMPARE(second->exitCode(), 1);
  QCOMPARE(second->readAllStandardOutput(), QByteArray());
  QCOMPARE(first->state(), QProcess::Running);

  // The lock ends with the process that held it, however it ended.
  first->kill();
  QVERIFY(first->waitForFinished());
  const auto third = start();
  QTRY_VERIFY_WITH_TIMEOUT(HoldsLock(third->processId(), lockPath), 20000);
  third->kill();
  QVERIFY(third->waitForFinished());
  QVERIFY(!sandbox.ReadIni());  // Killed, not closed: nothing saved.
}

}  // namespace orvane::test

QTEST_MAIN(orvane::test::InstanceTest)
#include "instance_test.moc"
