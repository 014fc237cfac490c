// Where the program writes: beside itself while its folder is writable and not the package's
// install folder, else in the user's folders.

#include "core/appfolders.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestAppFolders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void folders_data();
    void folders();

private:
    // Stands in for the user's home; the temporary directory is removed when the test object is
    // destroyed.
    QTemporaryDir m_home;
};

void TestAppFolders::initTestCase() {
    QVERIFY(m_home.isValid());
    // Pointing the XDG variables into m_home makes QStandardPaths resolve the user folders there,
    // which the else branch of folders() relies on.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath("data")));
}

void TestAppFolders::folders_data() {
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<bool>("besideProgram");
    // m_home is writable and is not the install folder, so files go beside the program.
    QTest::newRow("a writable folder: a portable copy") << m_home.path() << true;
    // Even for root, who may write there.
    QTest::newRow("the install folder") << installBinDir() << false;
    QTest::newRow("a folder that cannot be written") << m_home.filePath("no/such/folder") << false;
}

void TestAppFolders::folders() {
    QFETCH(QString, programDir);
    QFETCH(bool, besideProgram);
    // The second argument is the working folder: a portable copy puts its log folder there, with a
    // trailing slash, while config and crashes sit beside the program.
    const AppFolders folders = appFolders(programDir, "/work/here");
    QCOMPARE(folders.besideProgram, besideProgram);
    if (besideProgram) {
        QCOMPARE(folders.configDir, programDir + "/config");
        QCOMPARE(folders.crashDir, programDir + "/crashes");
        QCOMPARE(folders.logDir, QString("/work/here/log/"));
    } else {
        // Outside a portable copy, config lives under XDG_CONFIG_HOME, and data, log and crashes
        // under XDG_DATA_HOME.
        QCOMPARE(folders.configDir, m_home.filePath("config/DAZIrarav"));
        QCOMPARE(folders.dataDir, m_home.filePath("data/DAZIrarav"));
        QCOMPARE(folders.logDir, m_home.filePath("data/DAZIrarav/log/"));
        QCOMPARE(folders.crashDir, m_home.filePath("data/DAZIrarav/crashes"));
    }
}

QTEST_GUILESS_MAIN(TestAppFolders)
#include "tst_appfolders.moc"
