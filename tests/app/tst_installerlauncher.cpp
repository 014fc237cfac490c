// The Linux launcher of a downloaded installer, for real: the download gets its execute bit and
// starts from an argument list, so no shell ever reads its name; a file that cannot run is
// reported as not started.

#include "platform/installerlauncher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestInstallerLauncher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void start_data();
    void start();
};

void TestInstallerLauncher::start_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<bool>("started");
    const QByteArray script = "#!/bin/sh\necho started > \"$(dirname \"$0\")/marker\"\n";
    QTest::newRow("a script without its execute bit") << "setup.run" << script << true;
    QTest::newRow("shell words in the name") << "setup; touch pwned $(touch pwned2).run" << script << true;
    QTest::newRow("bytes that cannot run") << "setup.bin" << QByteArray(64, '\x7f') << false;
    QTest::newRow("no file") << "missing.run" << QByteArray() << false;
}

void TestInstallerLauncher::start() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, started);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(!(file.permissions() & QFileDevice::ExeOwner));
    }
    InstallerLauncher launcher;
    QCOMPARE(launcher.start(QStringLiteral("update.vbs"), path), started);
    if (!started)
        return;
    QVERIFY(QFile(path).permissions() & QFileDevice::ExeOwner);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("marker")), 10000);
    QVERIFY(!QFile::exists(dir.filePath("pwned")) && !QFile::exists(QDir::current().filePath("pwned")));
    QVERIFY(!QFile::exists(QDir::current().filePath("pwned2")));
}

QTEST_GUILESS_MAIN(TestInstallerLauncher)
#include "tst_installerlauncher.moc"
