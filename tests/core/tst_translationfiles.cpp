// Each translation file against the sources: lupdate, run on a copy, finds no text without a
// translation and no translation whose text is gone from the program.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// Each .ts file becomes one data row, and each row is checked on its own copy, so one stale file
// fails only its own row.
class TestTranslationFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchesTheSources_data();
    void matchesTheSources();
};

void TestTranslationFiles::matchesTheSources_data() {
    QTest::addColumn<QString>("path");
    // The QVERIFY fails the data function when the folder holds no .ts file, so the test cannot
    // pass with zero rows.
    const QDir dir(QStringLiteral(DAZI_SOURCE_DIR "/translations"));
    const QStringList files = dir.entryList({QStringLiteral("*.ts")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString& name : files)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

void TestTranslationFiles::matchesTheSources() {
    QFETCH(QString, path);
    // lupdate rewrites the file it is given, so it runs on a copy in a temporary directory. The
    // copy is made owner-writable so lupdate can write to it.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString copy = temp.filePath(QFileInfo(path).fileName());
    QVERIFY(QFile::copy(path, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    // As the update_translations target runs it, but keeping what vanished so it shows.
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(DAZI_SOURCE_DIR));
    lupdate.start(QStringLiteral(DAZI_LUPDATE),
                  {"-silent", "-locations", "none", QStringLiteral(DAZI_SOURCE_DIR "/src"),
                   QStringLiteral(DAZI_SOURCE_DIR "/tools/cli"), "-ts", copy});
    // The run is bounded at 60 s, and a nonzero exit fails the row before the file is read.
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);

    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    QStringList faults;
    int messages = 0;
    // The walk keeps the last context name and source text it passed, so a translation's fault
    // line can name them. A translation is a fault when it carries any type attribute or has empty
    // text. For example, an unfinished translation of "Open" in context "Main" gives "Main
    // (unfinished): Open", and an empty untyped one gives "Main (empty): Open".
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            ++messages;
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString text = xml.readElementText();
            if (!type.isEmpty() || text.isEmpty())
                faults << QStringLiteral("%1 (%2): %3").arg(context, type.isEmpty() ? "empty" : type, source);
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Requiring at least one message stops a file that parses but holds nothing from passing.
    QVERIFY(messages > 0);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

QTEST_MAIN(TestTranslationFiles)
#include "tst_translationfiles.moc"
