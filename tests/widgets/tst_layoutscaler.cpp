/*
 * Tests LayoutScaler on a small form of fixed-position widgets: build makes the form, shows it,
 * registers the table and a font-only frame and records the designed state, and each test resizes
 * the window and calls rescale. Geometry scales by width and height separately and is truncated;
 * fonts scale by the smaller of the two factors and by 96 over the logical dpi, then lose a point.
 * main pins the dpi to 96 unless it is set, and one test reruns the whole binary at 144 dpi.
 */
#include "widgets/layoutscaler.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

QFont pointFont(int size) {
    QFont font;
    font.setPointSize(size);
    return font;
}

// A small designed form as the pages build it: plain widgets at fixed places, a table with a
// style sheet, and a "customLayout" container that lays out its own children.
struct Form {
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    // top is declared first, so it exists before the member initialisers below pass it as parent;
    // it owns every child widget.
    QWidget top;
    QLabel* label = new QLabel("俯仰角", &top);
    QLabel* styledLabel = new QLabel("航向角", &top);
    QPushButton* button = new QPushButton("连接", &top);
    QLineEdit* edit = new QLineEdit(&top);
    QComboBox* combo = new QComboBox(&top);
    QTableWidget* table = new QTableWidget(4, 2, &top);
    QWidget* container = new QWidget(&top);
    QLabel* memberA = new QLabel("A", container);
    QLabel* memberB = new QLabel("B", container);
    QFrame* fontOnly = new QFrame(&top);

    Form() {
        top.resize(kWidth, kHeight);
        label->setGeometry(10, 20, 100, 30);
        label->setFont(pointFont(9));
        styledLabel->setGeometry(10, 60, 100, 30);
        styledLabel->setStyleSheet("QLabel { color: red; font:  11pt \"Noto Sans CJK SC\"; }");
        button->setGeometry(200, 100, 80, 30);
        button->setFont(pointFont(12));
        edit->setGeometry(200, 140, 120, 24);
        edit->setFont(pointFont(10));
        combo->setGeometry(200, 170, 120, 24);
        combo->setFont(pointFont(10));
        table->setGeometry(10, 100, 180, 160);
        table->setStyleSheet("QTableWidget { font: 12pt; gridline-color: gray; }\n"
                             "QHeaderView::section { background: white; font: 10pt; }\n"
                             "QTableWidget::item { padding: 1px; }");
        container->setObjectName("customLayoutStatus");
        container->setGeometry(300, 20, 90, 40);
        auto* layout = new QHBoxLayout(container);
        layout->addWidget(memberA);
        layout->addWidget(memberB);
        memberA->setFont(pointFont(9));
        memberB->setFont(pointFont(14));
        fontOnly->setGeometry(10, 270, 50, 20);
        fontOnly->setFont(pointFont(16));
    }
};

// Point size before the font factor and the one-point reduction.
int screenSize(int designed) {
    // The dpi is truncated to an int before dividing; at 144 dpi, 9 pt gives int(9 x 0.6667) = 6.
    return int(designed * (96.0f / int(QGuiApplication::primaryScreen()->logicalDotsPerInch())));
}

} // namespace

class TestLayoutScaler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void geometryFollowsStretch_data();
    void geometryFollowsStretch();
    void fontsFollowTheSmallerFactor_data();
    void fontsFollowTheSmallerFactor();
    void designedSizeFontIsOnePointSmallerAfterScreenFactor();
    void wholeSuiteAt144Dpi();
    void customLayoutMembersAndFontOnlyWidgets();
    void tableStyleSheetAndRows();
    void nothingMovesBeforeRecord();
    void emptyTableAndDeletedWidgetAreSafe();

private:
    std::unique_ptr<Form> m_form;
    std::unique_ptr<LayoutScaler> m_scaler;
    void build(bool record = true);
};

void TestLayoutScaler::build(bool record) {
    // The old scaler goes before the form it scales is replaced.
    m_scaler.reset();
    m_form = std::make_unique<Form>();
    m_form->top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_form->top));
    m_scaler = std::make_unique<LayoutScaler>(&m_form->top, Form::kWidth, Form::kHeight);
    m_scaler->setKindMask(LayoutScaler::AllKinds);
    m_scaler->registerWidget(m_form->table);
    m_scaler->registerFontOnlyWidget(m_form->fontOnly);
    if (record) {
        // Without record the scaler has no designed state to scale from; nothingMovesBeforeRecord
        // relies on that.
        m_scaler->record();
    }
}

void TestLayoutScaler::geometryFollowsStretch_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QRect>("table");
    QTest::addColumn<QRect>("container");
    QTest::newRow("designed size") << QSize(400, 300) << QRect(10, 20, 100, 30) << QRect(200, 100, 80, 30)
                                   << QRect(10, 100, 180, 160) << QRect(300, 20, 90, 40);
    QTest::newRow("double width") << QSize(800, 300) << QRect(20, 20, 200, 30) << QRect(400, 100, 160, 30)
                                  << QRect(20, 100, 360, 160) << QRect(600, 20, 180, 40);
    // 500x450 gives factors 1.25 and 1.5, and results are truncated: label x 10 x 1.25 = 12.5
    // becomes 12, container width 90 x 1.25 = 112.5 becomes 112, label height 30 x 1.5 = 45.
    QTest::newRow("odd stretch") << QSize(500, 450) << QRect(12, 30, 125, 45) << QRect(250, 150, 100, 45)
                                 << QRect(12, 150, 225, 240) << QRect(375, 30, 112, 60);
}

void TestLayoutScaler::geometryFollowsStretch() {
    QFETCH(QSize, size);
    QFETCH(QRect, label);
    QFETCH(QRect, button);
    QFETCH(QRect, table);
    QFETCH(QRect, container);
    build();
    m_form->top.resize(size);
    m_scaler->rescale();
    QCOMPARE(m_form->label->geometry(), label);
    QCOMPARE(m_form->button->geometry(), button);
    QCOMPARE(m_form->table->geometry(), table);
    QCOMPARE(m_form->container->geometry(), container);
    // The horizontal factor is the new width over the designed 400.
    QCOMPARE(m_scaler->horizontalFactor(), size.width() / 400.0f);
}

void TestLayoutScaler::fontsFollowTheSmallerFactor_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<float>("fontFactor");
    QTest::newRow("designed size") << QSize(400, 300) << 1.0f;
    QTest::newRow("double width") << QSize(800, 300) << 1.0f;
    // 800x600: both factors are 2, so fonts double before the screen factor and the reduction.
    QTest::newRow("double size") << QSize(800, 600) << 2.0f;
    // 400x150: the vertical factor 0.5 is the smaller one.
    QTest::newRow("half height") << QSize(400, 150) << 0.5f;
}

// Plain fonts end one point below the proportional size; style-sheet fonts too.
void TestLayoutScaler::fontsFollowTheSmallerFactor() {
    QFETCH(QSize, size);
    QFETCH(float, fontFactor);
    build();
    m_form->top.resize(size);
    m_scaler->rescale();
    const auto expected = [fontFactor](int designed) {
        // The max with 2 keeps every font at 1 pt or more; at 96 dpi and factor 0.5, 9 pt gives
        // int(4.5) = 4, then 3.
        return std::max(2, int(screenSize(designed) * fontFactor)) - 1;
    };
    QCOMPARE(m_form->label->font().pointSize(), expected(9));
    QCOMPARE(m_form->button->font().pointSize(), expected(12));
    QCOMPARE(m_form->edit->font().pointSize(), expected(10));
    QCOMPARE(m_form->combo->font().pointSize(), expected(10));
    // The size inside the label's style sheet is rewritten in its text with the same reduction,
    // and the double space before it becomes one.
    QCOMPARE(m_form->styledLabel->styleSheet(),
             QString("QLabel { color: red; font: %1pt \"Noto Sans CJK SC\"; }").arg(expected(11)));
}

void TestLayoutScaler::designedSizeFontIsOnePointSmallerAfterScreenFactor() {
    // Holds for the QT_FONT_DPI values main and wholeSuiteAt144Dpi set; any other value fails the
    // first check.
    const QMap<QByteArray, int> expected{{"96", 8}, {"144", 5}}; // 9 pt: trunc(9 x 96 / dpi) - 1
    const QByteArray dpi = qgetenv("QT_FONT_DPI");
    QVERIFY(expected.contains(dpi));
    build();
    m_scaler->rescale();
    QCOMPARE(m_form->label->font().pointSize(), expected.value(dpi));
    // At the designed size the geometry stays as laid out.
    QCOMPARE(m_form->label->geometry(), QRect(10, 20, 100, 30));
}

void TestLayoutScaler::wholeSuiteAt144Dpi() {
    if (qgetenv("QT_FONT_DPI") == "144") {
        // In the child run this test skips itself, so the rerun does not start yet another.
        QSKIP("this is the 144 dpi run");
    }
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_FONT_DPI", "144");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // Reruns this same test binary with every test, in a child process that gets the environment
    // plus QT_FONT_DPI=144; its merged output becomes the failure message.
    run.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(run.waitForFinished(120000));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().constData());
}

void TestLayoutScaler::customLayoutMembersAndFontOnlyWidgets() {
    build();
    m_form->top.resize(800, 600);
    m_scaler->rescale();
    // At 800x600 the factor is 2: 9 pt gives 9 x 2 - 1 = 17 at 96 dpi, for the container's members
    // too, though build registers neither.
    QCOMPARE(m_form->memberA->font().pointSize(), screenSize(9) * 2 - 1);
    QCOMPARE(m_form->memberB->font().pointSize(), screenSize(14) * 2 - 1);
    // The frame was registered with registerFontOnlyWidget, so only its font follows the factor.
    QCOMPARE(m_form->fontOnly->font().pointSize(), screenSize(16) * 2 - 1);
    // Font-only: the geometry stays as designed.
    QCOMPARE(m_form->fontOnly->geometry(), QRect(10, 270, 50, 20));
}

void TestLayoutScaler::tableStyleSheetAndRows() {
    build();
    // 400x600: the smaller factor is 1, so the sheet keeps 12 pt at 96 dpi while its header font
    // changes from 10 pt to 12.
    m_form->top.resize(400, 600);
    m_scaler->rescale();
    // Every font of the table's style sheet takes the table's proportional size, without the
    // one-point reduction; the table's designed font is the 12 pt of its style sheet.
    QCOMPARE(m_form->table->styleSheet(), QString("QTableWidget { font: %1pt; gridline-color: gray; }\n"
                                                  "QHeaderView::section { background: white; font: %1pt; }\n"
                                                  "QTableWidget::item { padding: 1px; }")
                                              .arg(screenSize(12)));
    // Rows are expected to share the viewport's height evenly: with 4 rows each gets the height
    // divided by 4, truncated.
    const int rowHeight = m_form->table->viewport()->height() / 4;
    QVERIFY(rowHeight > 0);
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(m_form->table->rowHeight(row), rowHeight);
    }
}

void TestLayoutScaler::nothingMovesBeforeRecord() {
    build(false);
    m_form->top.resize(800, 600);
    m_scaler->rescale();
    // The factor is still computed without record, but no widget moves and the 9 pt font stays.
    QCOMPARE(m_scaler->horizontalFactor(), 2.0f);
    QCOMPARE(m_form->label->geometry(), QRect(10, 20, 100, 30));
    QCOMPARE(m_form->label->font().pointSize(), 9);
}

void TestLayoutScaler::emptyTableAndDeletedWidgetAreSafe() {
    build();
    // With no rows in the table and one child deleted, rescale still has to place what remains.
    m_form->table->setRowCount(0);
    delete m_form->button;
    m_form->button = nullptr;
    m_form->top.resize(600, 450);
    m_scaler->rescale();
    // 600x450 gives 1.5 both ways: the table's 10,100,180,160 becomes 15,150,270,240.
    QCOMPARE(m_form->table->geometry(), QRect(15, 150, 270, 240));
    QCOMPARE(m_form->label->geometry(), QRect(15, 30, 150, 45));
}

int main(int argc, char* argv[]) {
    // The suite runs at 96 dpi (screen factor 1) unless a run asks for another density.
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) {
        // Set before QApplication is built, so the screen takes this density.
        qputenv("QT_FONT_DPI", "96");
    }
    QApplication app(argc, argv);
    TestLayoutScaler test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_layoutscaler.moc"
