// The production station page through the real station engine: module simulators on
// pseudo-terminals, each unit run by dazirarav-cli in a process of its own, records in SQLite.
// What the operator reads: failures with the value that broke its limit, transcripts as rows,
// the setup kept from one start to the next.

#include "app/displaywidgetsmanager.h"
#include "app/openserialwidget.h"
#include "app/pcanwidget.h"
#include "core/settingmanager.h"
#include "link/serialportmanager.h"
#include "pages/station/stationtileview.h"
#include "pages/station/stationwidget.h"
#include "station/stationreport.h"
#include "station/stationstore.h"
#include "support/promptrecorder.h"
#include "support/servedlink.h"
#include "support/simulatorprocess.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

constexpr int kRunTimeoutMs = 30000;
const QByteArray kRecipe = R"({"station": "line 1",
  "selfTest": {"seconds": 0.5, "gyroBias": {"min": -0.5, "max": 0.5},
               "temperature": {"min": 10, "max": 40}}})";

QString serialOf(int n) {
    return QStringLiteral("%1").arg(n, 24, 10, QLatin1Char('0'));
}

} // namespace

class TestStationWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void recipeErrorsNameTheFieldAndKeepStartOff_data();
    void recipeErrorsNameTheFieldAndKeepStartOff();
    void fourUnitsOnePassThreeFailAndTheRecordsAgree();
    void stoppingOneTileLeavesTheOthersRunning();
    void setupIsKeptAndUnlabelledTilesAreNamed();
    void disconnectAsksWhileAStationRuns_data();
    void disconnectAsksWhileAStationRuns();

private:
    // A module at rest on the bench; extra options make it fail a limit.
    QString startModule(int serial, const QStringList& extra = {});
    std::unique_ptr<StationWidget> openPage();
    void addTiles(StationWidget& page);
    QString writeRecipe(const QByteArray& json);
    static QList<StationTileView*> tiles(StationWidget& page);
    static QString text(QWidget* parent, const char* name) {
        return parent->findChild<QLabel*>(name)->text();
    }
    static void click(QWidget* parent, const char* name) {
        QTest::mouseClick(parent->findChild<QPushButton*>(name), Qt::LeftButton);
    }
    static void scan(StationWidget& page, const QString& label) {
        auto* field = page.findChild<QLineEdit*>("lineEdit_scan");
        QTest::keyClicks(field, label);
        QTest::keyClick(field, Qt::Key_Return);
    }

    TestEnvironment m_environment;
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<SimulatorProcess>> m_modules;
    QStringList m_ports;
};

void TestStationWidget::init() {
    TestEnvironment::resetProcessState();
    resetServedLink();
    TestEnvironment::shortenPacing();
    QFile::remove(m_environment.configDir() + "/station.db");
    // Each test starts from an empty station, whatever the last one left.
    SettingManager::instance().setStationRecipe({});
    SettingManager::instance().setStationLinks({});
    SettingManager::instance().setStationOperator({});
    m_modules.clear();
    m_ports.clear();
}

void TestStationWidget::cleanup() {
    SerialPortManager::instance()->setExtraPorts({});
    m_modules.clear();
}

QString TestStationWidget::startModule(int serial, const QStringList& extra) {
    auto module = std::make_unique<SimulatorProcess>(
        QStringList{"--serial", "--static", "--serial-number", serialOf(serial)} + extra);
    if (!module->start())
        return {};
    const QString path = module->serialPath();
    m_modules.push_back(std::move(module));
    m_ports << path;
    return path;
}

QString TestStationWidget::writeRecipe(const QByteArray& json) {
    static int count = 0;
    const QString path = m_dir.filePath(QStringLiteral("recipe%1.json").arg(++count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        return {};
    return path;
}

std::unique_ptr<StationWidget> TestStationWidget::openPage() {
    // The page comes from the registry, as the page menu makes it.
    std::unique_ptr<StationWidget> page(
        qobject_cast<StationWidget*>(DisplayWidgetsManager::instance()->createWidget("StationWidget")));
    if (page) {
        page->resize(1600, 900);
        page->show();
    }
    return page;
}

// The links as the operator adds them: the simulators' terminals offered in the list the serial
// panel reads.
void TestStationWidget::addTiles(StationWidget& page) {
    SerialPortManager::instance()->setExtraPorts(m_ports);
    auto* links = page.findChild<QComboBox*>("comboBox_station_link");
    QTest::mouseClick(links, Qt::LeftButton);
    links->hidePopup();
    for (const QString& port : qAsConst(m_ports)) {
        const int index = links->findData("serial:" + port);
        QVERIFY2(index >= 0, qPrintable(port));
        links->setCurrentIndex(index);
        click(&page, "btn_tile_add");
    }
}

QList<StationTileView*> TestStationWidget::tiles(StationWidget& page) {
    return page.findChildren<StationTileView*>();
}

void TestStationWidget::recipeErrorsNameTheFieldAndKeepStartOff_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::newRow("no self-test") << QByteArray(R"({"station": "s"})") << "selfTest";
    QTest::newRow("band upside down")
        << QByteArray(R"({"station": "s", "selfTest": {"gyroBias": {"min": 1, "max": -1}}})")
        << "selfTest.gyroBias";
    QTest::newRow("not a number") << QByteArray(R"({"station": "s", "selfTest": {"seconds": "long"}})")
                                  << "selfTest.seconds";
}

void TestStationWidget::recipeErrorsNameTheFieldAndKeepStartOff() {
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QVERIFY(!startModule(1).isEmpty());
    std::unique_ptr<StationWidget> page = openPage();
    QVERIFY(page);
    addTiles(*page);
    auto* start = page->findChild<QPushButton*>("btn_station_start");
    QVERIFY(!start->isEnabled());
    page->showRecipe(writeRecipe(json));
    QVERIFY2(text(page.get(), "label_recipe_error").startsWith(field + ":"),
             qPrintable(text(page.get(), "label_recipe_error")));
    QVERIFY(!start->isEnabled());
    // A sound recipe shows what it asks for and lets the run start.
    page->showRecipe(writeRecipe(kRecipe));
    QVERIFY(text(page.get(), "label_recipe_error").isEmpty());
    QVERIFY(text(page.get(), "label_recipe_limits").contains("±0.5"));
    QVERIFY(start->isEnabled());
}

void TestStationWidget::fourUnitsOnePassThreeFailAndTheRecordsAgree() {
    QVERIFY(!startModule(1).isEmpty());
    QVERIFY(!startModule(2, {"--gyro-bias", "2,0,0"}).isEmpty());
    QVERIFY(!startModule(3).isEmpty());
    QVERIFY(!startModule(4, {"--temperature", "60"}).isEmpty());
    PromptRecorder prompts;
    std::unique_ptr<StationWidget> page = openPage();
    QVERIFY(page);
    page->showRecipe(writeRecipe(kRecipe));
    addTiles(*page);
    QCOMPARE(tiles(*page).size(), 4);
    // Scanned in tile order; the third box carries a label that is not this module's (and reads
    // as markup), the fourth none.
    const QString markup = R"(<span style="font-size:40pt; color:green">PASS</span>)";
    scan(*page, serialOf(1));
    scan(*page, serialOf(2));
    scan(*page, markup);
    QCOMPARE(page->form().tiles()[2].label, markup);
    QVERIFY(page->form().tiles()[3].label.isEmpty());

    click(page.get(), "btn_station_start");
    // The window learns from the page registry that units are under test.
    QVERIFY(DisplayWidgetsManager::instance()->stationTesting());
    QTRY_VERIFY_WITH_TIMEOUT(!page->form().isRunning(), kRunTimeoutMs);
    QVERIFY(!DisplayWidgetsManager::instance()->stationTesting());
    QVERIFY(prompts.messages.isEmpty());

    const struct {
        const char* verdict;
        const char* reason;
    } expected[] = {{"PASS", ""}, {"FAIL", "GYRO_BIAS"}, {"FAIL", "LABEL_MISMATCH"}, {"FAIL", "TEMPERATURE"}};
    const QList<StationTileView*> views = tiles(*page);
    for (int i = 0; i < 4; ++i) {
        const QString context = QStringLiteral("tile %1").arg(i);
        const StationTile& tile = page->form().tiles()[i];
        QVERIFY2(tile.verdict == expected[i].verdict, qPrintable(context + ": " + tile.verdict));
        QVERIFY2(tile.reason == expected[i].reason, qPrintable(context + ": " + tile.reason));
        QCOMPARE(text(views[i], "label_tile_verdict"), QString(expected[i].verdict));
        QVERIFY(text(views[i], "label_tile_serial").contains(serialOf(i + 1)));
    }
    QCOMPARE(views[0]->findChild<QProgressBar*>()->value(), 100);
    QCOMPARE(text(views[0], "label_tile_reason"), QString());
    // A failed limit names the value and the limit; other failures their reason.
    QCOMPARE(text(views[1], "label_tile_reason"), QString("陀螺零偏超限：X 1.988 °/s（限 ±0.5）"));
    QCOMPARE(text(views[2], "label_tile_reason"), QString("条码与模块序列号不符"));
    QCOMPARE(text(views[3], "label_tile_reason"), QString("温度超限：60 °C（限 10 … 40）"));
    // Every tile keeps its share of the area: a long failure wraps inside its tile and never
    // widens its column at the cost of the others, at the page's designed size, a large one and a
    // small one. Chinese wraps between any two characters; the English of the same failure only
    // between words, so that is the text the tile is given here.
    views[1]
        ->findChild<QLabel*>("label_tile_reason")
        ->setText("Gyro bias out of range: X 1.988 °/s (limit ±0.5)");
    for (const QSize size : {QSize(989, 646), QSize(1600, 900), QSize(800, 560)}) {
        page->resize(size);
        QCoreApplication::processEvents();
        for (int i = 1; i < 4; ++i) {
            const QString context =
                QStringLiteral("tile %1 at %2 x %3").arg(i).arg(size.width()).arg(size.height());
            QVERIFY2(qAbs(views[i]->width() - views[0]->width()) <= 2, qPrintable(context));
            QVERIFY2(qAbs(views[i]->height() - views[0]->height()) <= 2, qPrintable(context));
        }
        QVERIFY(views[1]->findChild<QLabel*>("label_tile_reason")->width() <= views[1]->width());
    }
    // Tiles name the part of the link that tells them apart.
    QCOMPARE(text(views[0], "label_tile_link"), m_ports[0].mid(5));
    // Shown as the text it is, one line like any label (tiles size their texts from the tile, so
    // a pixel either way), not a big green PASS.
    QVERIFY(views[2]->findChild<QLabel*>("label_tile_label")->sizeHint().height() <=
            views[0]->findChild<QLabel*>("label_tile_label")->sizeHint().height() * 3 / 2);

    // The figures and the last units are the records' own.
    StationStore records;
    QString why;
    QVERIFY2(records.openLocal(m_environment.configDir() + "/station.db", &why), qPrintable(why));
    QVector<StationRun> runs = records.runsSince({});
    QCOMPARE(runs.size(), 4);
    const StationStatistics s = StationReport::statistics(records, {});
    QCOMPARE(text(page.get(), "label_tested"), QString("已测：%1").arg(s.runs()));
    QCOMPARE(text(page.get(), "label_passed"), QString("合格：1"));
    QCOMPARE(text(page.get(), "label_failed"), QString("不合格：3"));
    QCOMPARE(text(page.get(), "label_yield"), QString("直通率：25.0%"));
    auto* table = page->findChild<QTableWidget*>("tableWidget_last_units");
    QCOMPARE(table->rowCount(), runs.size());
    // Newest end first, as the time column shows the end.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const StationRun& a, const StationRun& b) { return a.ended > b.ended; });
    for (int row = 0; row < runs.size(); ++row) {
        QCOMPARE(table->item(row, 0)->text(), runs[row].serialNumber);
        QCOMPARE(table->item(row, 1)->text(), runs[row].status);
        QCOMPARE(table->item(row, 2)->text(),
                 runs[row].reason.isEmpty() ? QString() : StationForm::reasonText(runs[row].reason));
    }

    // A click opens the unit's transcript: one row per line of the records, in words.
    const int failedRow = int(std::find_if(runs.cbegin(), runs.cend(),
                                           [](const StationRun& r) { return r.reason == "GYRO_BIAS"; }) -
                              runs.cbegin());
    const QRect cell = table->visualItemRect(table->item(failedRow, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    auto* dialog = page->findChild<QDialog*>("StationTranscriptDialog");
    QVERIFY(dialog);
    auto* transcript = dialog->findChild<QTableWidget*>("tableWidget_transcript");
    QCOMPARE(transcript->rowCount(), records.transcript(runs[failedRow].id).size());
    QStringList shown;
    for (int row = 0; row < transcript->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < transcript->columnCount(); ++column)
            cells << transcript->item(row, column)->text();
        shown << cells.join('|');
    }
    const QString all = shown.join('\n');
    QVERIFY2(!all.contains("\"kind\""), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("识别模块||序列号 %1").arg(serialOf(2))), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("自检|超限|陀螺零偏 X 1.988 °/s（限 ±0.5）")), qPrintable(all));
    // The backed-up table stays in the records; the operator reads how many entries it holds.
    QVERIFY2(all.contains(QRegularExpression(QStringLiteral("备份参数\\|通过\\|已备份 [1-9]\\d* 项参数"))),
             qPrintable(all));
    QVERIFY2(shown.last().contains(QStringLiteral("结论|FAIL|陀螺零偏超限")), qPrintable(shown.last()));

    // The report written is the records' report.
    for (const QString format : {"csv", "junit", "html"}) {
        auto* formats = page->findChild<QComboBox*>("comboBox_report_format");
        formats->setCurrentIndex(formats->findData(format));
        prompts.chosenPath = m_dir.filePath("report." + format);
        click(page.get(), "btn_export_report");
        QCOMPARE(prompts.messages.last().text, QStringLiteral("报告已导出：%1").arg(prompts.chosenPath));
        QFile file(prompts.chosenPath);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(format));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 StationReport::write(records, {}, *StationReport::formatNamed(format)));
    }
}

void TestStationWidget::stoppingOneTileLeavesTheOthersRunning() {
    for (int i = 1; i <= 3; ++i)
        QVERIFY(!startModule(i, i == 3 ? QStringList{"--temperature", "60"} : QStringList{}).isEmpty());
    std::unique_ptr<StationWidget> page = openPage();
    QVERIFY(page);
    QByteArray recipe = kRecipe;
    recipe.replace("\"seconds\": 0.5", "\"seconds\": 2");
    page->showRecipe(writeRecipe(recipe));
    addTiles(*page);
    click(page.get(), "btn_station_start");
    const QList<StationTileView*> views = tiles(*page);
    // Stopped while it is testing, the others still at work.
    QTRY_COMPARE_WITH_TIMEOUT(page->form().tiles()[1].step, QString("selftest"), kRunTimeoutMs);
    click(views[1], "btn_tile_stop");
    QTRY_VERIFY_WITH_TIMEOUT(page->form().tiles()[1].state == StationTile::State::Stopped, kRunTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!page->form().isRunning(), kRunTimeoutMs);

    const QStringList verdicts{page->form().tiles()[0].verdict, page->form().tiles()[1].verdict,
                               page->form().tiles()[2].verdict};
    QCOMPARE(verdicts, (QStringList{"PASS", "stopped", "FAIL"}));
    // Said once, and the bar stays where the unit was stopped.
    QCOMPARE(text(views[1], "label_tile_verdict"), QString("已停止"));
    QCOMPARE(text(views[1], "label_tile_reason"), QString());
    QVERIFY(views[1]->findChild<QProgressBar*>()->value() < 100);
    StationStore records;
    QString why;
    QVERIFY2(records.openLocal(m_environment.configDir() + "/station.db", &why), qPrintable(why));
    const StationRun stopped = records.run(page->form().tiles()[1].runId);
    QCOMPARE(stopped.status, QString("stopped"));
    QCOMPARE(stopped.reason, QString("STOPPED"));
    QVERIFY(stopped.ended.isValid());
    QCOMPARE(records.run(page->form().tiles()[2].runId).reason, QString("TEMPERATURE"));
}

void TestStationWidget::setupIsKeptAndUnlabelledTilesAreNamed() {
    QFile golden(m_dir.filePath("golden.txt"));
    QVERIFY(golden.open(QIODevice::WriteOnly));
    golden.write("IMU_ODR:100\n");
    golden.close();
    QFile image(m_dir.filePath("imu.firmware"));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(32, '\0'));
    image.close();
    const QString recipe = writeRecipe(R"({"station": "s", "labels": "required",
        "firmware": {"image": "imu.firmware", "version": 1031, "flash": "never"},
        "parameters": {"golden": "golden.txt", "tolerance": 0.001},
        "selfTest": {"gyroBias": {"min": -0.5, "max": 0.5}}})");
    const QStringList links{"serial:/dev/ttyUSB7", "can:0x52"};
    {
        std::unique_ptr<StationWidget> page = openPage();
        QVERIFY(page);
        page->showRecipe(recipe);
        for (const QString& link : links)
            QVERIFY(page->form().addTile(link));
        auto* operatorName = page->findChild<QLineEdit*>("lineEdit_operator");
        operatorName->setText(QStringLiteral("李四"));
        QTest::keyClick(operatorName, Qt::Key_Return);
    }

    // The next start finds the station as it was left.
    PromptRecorder prompts;
    std::unique_ptr<StationWidget> page = openPage();
    QVERIFY(page);
    QCOMPARE(page->form().recipePath(), recipe);
    QStringList restored;
    for (const StationTile& tile : page->form().tiles())
        restored << tile.link;
    QCOMPARE(restored, links);
    QCOMPARE(page->findChild<QLineEdit*>("lineEdit_operator")->text(), QStringLiteral("李四"));
    QCOMPARE(text(tiles(*page).value(1), "label_tile_link"), QString("CAN 0x52"));
    // The summary says what the recipe flashes, checks and writes.
    QCOMPARE(text(page.get(), "label_recipe_firmware"),
             QStringLiteral("固件版本：1031（imu.firmware，不烧写）；检查版本 1031"));
    QCOMPARE(text(page.get(), "label_recipe_parameters"),
             QStringLiteral("标准参数：golden.txt（容差 0.001）"));

    // The recipe wants every module scanned: a start without labels names the tiles.
    scan(*page, serialOf(1));
    click(page.get(), "btn_station_start");
    QVERIFY(!page->form().isRunning());
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, QStringLiteral("配方要求每个模块扫码，以下工位尚无条码：CAN 0x52"));
}

void TestStationWidget::disconnectAsksWhileAStationRuns_data() {
    QTest::addColumn<bool>("can");
    QTest::addColumn<bool>("yes");
    QTest::newRow("serial panel, No") << false << false;
    QTest::newRow("serial panel, Yes") << false << true;
    QTest::newRow("CAN panel, No") << true << false;
    QTest::newRow("CAN panel, Yes") << true << true;
}

void TestStationWidget::disconnectAsksWhileAStationRuns() {
    QFETCH(bool, can);
    QFETCH(bool, yes);
    PromptRecorder prompts;
    prompts.questionAnswer = yes ? QMessageBox::Yes : QMessageBox::No;
    std::unique_ptr<QWidget> panel;
    QPushButton* button = nullptr;
    if (can) {
        auto* canPanel = new pCanWidget;
        button = canPanel->connectButton();
        panel.reset(canPanel);
    } else {
        auto* serialPanel = new OpenSerialWidget;
        button = serialPanel->connectButton();
        panel.reset(serialPanel);
    }
    // Connected as far as the panel knows; no link is needed to be asked.
    button->setProperty("isConnected", true);
    // A unit under a long self-test: running until stopped.
    QVERIFY(!startModule(1).isEmpty());
    std::unique_ptr<StationWidget> page = openPage();
    QVERIFY(page);
    page->showRecipe(writeRecipe(R"({"station": "line 1", "selfTest": {"seconds": 600}})"));
    addTiles(*page);
    click(page.get(), "btn_station_start");
    QVERIFY(page->form().isRunning());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!prompts.messages.isEmpty());
    QCOMPARE(prompts.messages.first(),
             (PromptRecorder::Message{QMessageBox::Question, "警告", "产线工位正在测试当中,是否断开连接"}));
    // Yes stops the unit; No leaves it testing.
    const StationTile::State state = page->form().tiles()[0].state;
    QCOMPARE(state == StationTile::State::Stopping || state == StationTile::State::Stopped, yes);
    QCOMPARE(page->form().isRunning() && state == StationTile::State::Running, !yes);
    if (!yes)
        QCOMPARE(prompts.messages.size(), 1); // and nothing else happened
}

QTEST_MAIN(TestStationWidget)
#include "tst_stationwidget.moc"
