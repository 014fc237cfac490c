// The decoding dialog driven as a user would: choosers answered through the prompt seam,
// refusals, a decode in its own thread, an unreadable source, and closing mid-file.

#include "core/frames.h"
#include "core/metatypes.h"
#include "core/settingmanager.h"
#include "dialogs/decode/datadecodedialog.h"
#include "link/serialportmanager.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QtTest>
#include <cstring>

namespace {

// This is the upper bound for every polled wait. Decodes end on a worker thread, so the dialog
// state is polled and not read at once.
constexpr int kTimeoutMs = 30000;

// Keeps where each chooser started and what it offered.
class Prompts : public PromptRecorder {
public:
    // Logs the start directory and the filter, then lets PromptRecorder return chosenPath and log
    // the caption.
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override {
        openDirs << dir;
        filters << filter;
        return PromptRecorder::openFileName(parent, caption, dir, filter);
    }
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override {
        directoryStarts << dir;
        return PromptRecorder::existingDirectory(parent, caption, dir);
    }
    // Each chooser call appends to these lists, and the tests read .last().
    QStringList openDirs, filters, directoryStarts;
};

// Builds count frames with frames::buildDeviceFrame(2, …). Each frame has a 44-byte payload whose
// first 4 bytes hold the index i in native byte order, and the rest are zero. ahrsFrames(3000)
// must decode as 3000 successes.
QByteArray ahrsFrames(int count) {
    QByteArray bytes;
    QByteArray payload(44, '\0');
    for (quint32 i = 0; i < quint32(count); ++i) {
        std::memcpy(payload.data(), &i, 4);
        bytes += frames::buildDeviceFrame(2, payload);
    }
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncate drops any older contents at the path. The result is true only when every byte was
    // written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Looks up the dialog's controls once by objectName. idle() is the state before any decode and
// after each one ends, with both open-file and decode enabled.
struct Form {
    explicit Form(DataDecodeDialog& d)
        : openFile(d.findChild<QPushButton*>("pushButton_openfile_for_decode")),
          dest(d.findChild<QPushButton*>("buttonDest")), decode(d.findChild<QPushButton*>("buttonDecode")),
          src(d.findChild<QLineEdit*>("lineEditSrcPath")),
          destPath(d.findChild<QLineEdit*>("lineEditDestPath")), status(d.findChild<QLabel*>("labelStatus")),
          progress(d.findChild<QProgressBar*>("progressBar")),
          type(d.findChild<QComboBox*>("comboBoxDecode")) {}
    QPushButton *openFile, *dest, *decode;
    QLineEdit *src, *destPath;
    QLabel* status;
    QProgressBar* progress;
    QComboBox* type;
    // The dest button is not part of idle(), because it stays enabled during a decode.
    bool idle() const { return openFile->isEnabled() && decode->isEnabled(); }
};

} // namespace

class TestDataDecodeDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void choosers();
    void refusals_data();
    void refusals();
    void decodeRunsInItsOwnThreadAndGivesTheDialogBack();
    void unreadableSourceGivesTheDialogBack();
    void closingStopsTheDecode();

private:
    TestEnvironment m_env;
    QTemporaryDir m_dataDir;
};

void TestDataDecodeDialog::initTestCase() {
    QVERIFY(m_env.isValid() && m_dataDir.isValid());
}

void TestDataDecodeDialog::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    // The open-file chooser starts at this path, and refusals check that it is unchanged. A
    // started decode replaces it with the source's folder.
    SettingManager::instance().setParamTableConfigPath(m_dataDir.path());
}

void TestDataDecodeDialog::choosers() {
    Prompts prompts;
    DataDecodeDialog dialog;
    Form form(dialog);
    QCOMPARE(form.type->count(), 1);
    QCOMPARE(form.type->itemText(0), QString("AHRS"));
    QCOMPARE(form.status->text(), QString("N/A"));

    prompts.chosenPath = "/data/cap/run1.dat";
    form.openFile->click();
    QCOMPARE(prompts.fileCaptions.last(), QString::fromUtf8("打开数据文件"));
    // The source chooser starts at the configured path set in init().
    QCOMPARE(prompts.openDirs.last(), m_dataDir.path());
    QCOMPARE(prompts.filters.last(), QString::fromUtf8("数据格式 (*.dat *.asc)"));
    QCOMPARE(form.src->text(), QString("/data/cap/run1.dat"));
    // Choosing a source fills the destination with the source's folder, so "/data/cap/run1.dat"
    // gives "/data/cap".
    QCOMPARE(form.destPath->text(), QString("/data/cap"));

    prompts.chosenPath = "/elsewhere";
    form.dest->click();
    QCOMPARE(prompts.fileCaptions.last(), QString::fromUtf8("选择文件夹"));
    // The destination chooser starts in the home directory, not in the current destination.
    QCOMPARE(prompts.directoryStarts.last(), QDir::homePath());
    QCOMPARE(form.destPath->text(), QString("/elsewhere"));

    // An empty answer clears both fields rather than keeping the earlier choices.
    prompts.chosenPath.clear(); // cancelled
    form.openFile->click();
    QCOMPARE(form.src->text(), QString());
    QCOMPARE(form.destPath->text(), QString());
}

// With the port open, the only sign of refusal is the status text and no prompt. An empty source
// or destination gives one warning and leaves the status empty.
void TestDataDecodeDialog::refusals_data() {
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination"); // chosen after the source; "-": keep the source's
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("warning");
    const QString empty = QString::fromUtf8("源文件和保存路径不能为空");
    QTest::newRow("port open") << true << "/d/run.dat"
                               << "-" << QString::fromUtf8("请断开串口") << "";
    QTest::newRow("no source") << false << ""
                               << "/d"
                               << "" << empty;
    QTest::newRow("no destination") << false << "/d/run.dat"
                                    << ""
                                    << "" << empty;
}

void TestDataDecodeDialog::refusals() {
    QFETCH(bool, portOpen);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, warning);
    Prompts prompts;
    DataDecodeDialog dialog;
    Form form(dialog);
    prompts.chosenPath = source;
    form.openFile->click();
    // "-" skips the destination chooser, so the field keeps the folder the source choice put
    // there.
    if (destination != "-") {
        prompts.chosenPath = destination;
        form.dest->click();
    }
    // The link is marked open only now, so the choosers above ran with it closed.
    SerialPortManager::instance()->servedLink()->openRequested = portOpen;
    form.decode->click();
    // QTEST compares the status text with the row's "status" column without a QFETCH.
    QTEST(form.status->text(), "status");
    QCOMPARE(prompts.messages.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QCOMPARE(prompts.messages.first().title, QString::fromUtf8("提示"));
        QCOMPARE(prompts.messages.first().text, warning);
    }
    // Every refusal happens before any worker thread is created and before the config path is
    // touched.
    QVERIFY(form.idle());
    QVERIFY(dialog.findChildren<QThread*>().isEmpty());
    QCOMPARE(SettingManager::instance().paramTableConfigPath(), m_dataDir.path()); // nothing started
}

void TestDataDecodeDialog::decodeRunsInItsOwnThreadAndGivesTheDialogBack() {
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("run.dat"), ahrsFrames(3000)));
    // This is 5000 bytes of 'x' that hold no frame, for the second decode.
    QVERIFY(writeFile(dir.filePath("noise.asc"), QByteArray(5000, 'x')));
    Prompts prompts;
    DataDecodeDialog dialog;
    dialog.show();
    Form form(dialog);

    prompts.chosenPath = dir.filePath("run.dat");
    form.openFile->click();
    form.decode->click();
    // While decoding, the dialog refuses a new source or a second start.
    QVERIFY(!form.openFile->isEnabled() && !form.decode->isEnabled());
    QVERIFY(form.dest->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(form.idle(), kTimeoutMs);
    QCOMPARE(form.status->text(), QString::fromUtf8("解码完成，解码误码数：0,解码成功数：3000"));
    QCOMPARE(form.progress->value(), 100);
    // The output is written to the destination as "output_" plus the source's base name plus
    // ".txt". Here the destination defaulted to the source's folder.
    QFile output(dir.filePath("output_run.txt"));
    QVERIFY(output.open(QIODevice::ReadOnly));
    QCOMPARE(output.readAll().count('\n'), 3001); // the header and a row per frame
    // A started decode stores the source's folder as the config path.
    QCOMPARE(SettingManager::instance().paramTableConfigPath(), dir.path());
    QList<QThread*> threads = dialog.findChildren<QThread*>();
    QCOMPARE(threads.size(), 1);
    // The thread is a child of the dialog. It must finish on its own after handing the dialog
    // back.
    QTRY_VERIFY_WITH_TIMEOUT(threads.first()->isFinished(), kTimeoutMs);

    // A second decode replaces the finished thread and its worker.
    prompts.chosenPath = dir.filePath("noise.asc");
    form.openFile->click();
    form.decode->click();
    QTRY_VERIFY_WITH_TIMEOUT(form.idle(), kTimeoutMs);
    QCOMPARE(form.status->text(), QString::fromUtf8("没有解出对应帧，请确认数据文件是否正确"));
    // A decode that finds no frame leaves no output file behind.
    QVERIFY(!QFile::exists(dir.filePath("output_noise.txt")));
    threads = dialog.findChildren<QThread*>();
    // There is still only one QThread child, which shows the finished thread was replaced and did
    // not pile up.
    QCOMPARE(threads.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(threads.first()->isFinished(), kTimeoutMs);
}

void TestDataDecodeDialog::unreadableSourceGivesTheDialogBack() {
    Prompts prompts;
    DataDecodeDialog dialog;
    Form form(dialog);
    // This path is inside the temporary directory but is never written, so opening it fails.
    const QString missing = m_dataDir.filePath("gone.dat");
    prompts.chosenPath = missing;
    form.openFile->click();
    form.decode->click();
    // A failed open ends through the same path as a decode, with the dialog idle and the thread
    // finishing.
    QTRY_VERIFY_WITH_TIMEOUT(form.idle(), kTimeoutMs);
    // The status names the path that could not be opened.
    QVERIFY2(form.status->text().startsWith(QString::fromUtf8("打不开文件")) &&
                 form.status->text().contains(missing),
             qPrintable(form.status->text()));
    const QList<QThread*> threads = dialog.findChildren<QThread*>();
    QCOMPARE(threads.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(threads.first()->isFinished(), kTimeoutMs);
}

// A file far too long to finish before the close: the worker stops before its next byte and
// still ends as every decode does.
void TestDataDecodeDialog::closingStopsTheDecode() {
    QTemporaryDir dir;
    constexpr int kFrames = 400000;
    // Large enough that the decode cannot end before the close() below runs.
    QVERIFY(writeFile(dir.filePath("long.dat"), ahrsFrames(kFrames)));
    Prompts prompts;
    DataDecodeDialog dialog;
    dialog.show();
    Form form(dialog);
    prompts.chosenPath = dir.filePath("long.dat");
    form.openFile->click();
    form.decode->click();
    // Closing right after the start must make the worker stop early.
    dialog.close();
    QTRY_VERIFY_WITH_TIMEOUT(form.idle(), kTimeoutMs);
    QCOMPARE(form.progress->value(), 100);
    const QString text = form.status->text();
    const QString prefix = QString::fromUtf8("解码完成，解码误码数：0,解码成功数：");
    // Two endings are accepted. A stop before any frame gives the no-frame status, and a partial
    // stop gives a success count below kFrames. Either way the error count must be 0.
    QVERIFY2(text == QString::fromUtf8("没有解出对应帧，请确认数据文件是否正确") ||
                 (text.startsWith(prefix) && text.mid(prefix.size()).toInt() < kFrames),
             qPrintable(text));
    // first() is valid here because the decode started and created the thread.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.findChildren<QThread*>().first()->isFinished(), kTimeoutMs);
}

QTEST_MAIN(TestDataDecodeDialog)
#include "tst_datadecodedialog.moc"
