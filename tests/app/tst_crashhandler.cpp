/*
 * Tests the crash handler in forked child processes, so the test process itself never crashes.
 * Each child installs the handler into a nested directory that does not exist yet and then dies by
 * one signal. The parent then checks that the child ended by that same signal and left exactly one
 * report naming it, followed by a backtrace. A second test puts the directory beneath a plain file
 * and expects installation to fail with a debug message.
 */
#include "platform/crashhandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TestCrashHandler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crashLeavesReportAndEndsBySignal_data();
    void crashLeavesReportAndEndsBySignal();
    void uncreatableDirectoryInstallsNothing();
};

void TestCrashHandler::crashLeavesReportAndEndsBySignal_data() {
    QTest::addColumn<int>("sig");
    QTest::addColumn<QString>("name");
    QTest::newRow("null pointer write") << int(SIGSEGV) << "SIGSEGV";
    QTest::newRow("abort") << int(SIGABRT) << "SIGABRT";
    QTest::newRow("floating point") << int(SIGFPE) << "SIGFPE";
    QTest::newRow("illegal instruction") << int(SIGILL) << "SIGILL";
    QTest::newRow("bus error") << int(SIGBUS) << "SIGBUS";
}

void TestCrashHandler::crashLeavesReportAndEndsBySignal() {
    QFETCH(int, sig);
    QFETCH(QString, name);
    QTemporaryDir base;
    const QString dumpDir = base.path() + "/deep/crashes";

    // The child installs the handler and crashes; the test process stays untouched.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Exit code 3 marks a failed install and 4 a crash that never came, so a normal exit is
        // told apart in the failure text below.
        if (!installCrashHandler(dumpDir)) {
            _exit(3);
        }
        // SIGSEGV comes from a real null write and SIGABRT from abort(); the remaining signals are
        // raised directly.
        if (sig == SIGSEGV) {
            *static_cast<volatile int*>(nullptr) = 1;
        } else if (sig == SIGABRT) {
            abort();
        } else {
            raise(sig);
        }
        _exit(4);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // The handler has to let the signal end the process; if the child exits normally instead, this
    // fails and shows the exit code.
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString("exit status %1").arg(WEXITSTATUS(status))));
    QCOMPARE(WTERMSIG(status), sig);

    const QStringList reports = QDir(dumpDir).entryList(QDir::Files);
    QCOMPARE(reports.size(), 1);
    QFile report(dumpDir + "/" + reports.first());
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    QVERIFY2(text.contains(QString("signal: %1 (%2)").arg(sig).arg(name)), qPrintable(text));
    // The backtrace has frames after its heading.
    const int backtrace = text.indexOf("backtrace:\n");
    QVERIFY(backtrace > 0);
    QVERIFY(text.mid(backtrace).count('\n') > 2);
}

void TestCrashHandler::uncreatableDirectoryInstallsNothing() {
    QTemporaryDir base;
    QFile blocker(base.path() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A directory cannot be created beneath a regular file, so the install fails whatever the
    // permissions are.
    const QString dumpDir = base.path() + "/file/crashes";
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Failed to set dump path which not exists: " + dumpDir));
    QVERIFY(!installCrashHandler(dumpDir + "/"));
}

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
