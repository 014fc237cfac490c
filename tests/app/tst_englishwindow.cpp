// The window set to English, offscreen: every page, tool and dialog opened, and no label,
// button, menu entry, header, combo box entry or title that a user reads holds a Chinese
// character.

#include "app/displaywidgetsmanager.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/settingmanager.h"
#include "pages/assistant/serialcustomdialog.h"
#include "pages/paramconfig/setpromptdialog.h"
#include "support/promptrecorder.h"
#include "support/testenvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// Han ideographs, CJK punctuation and fullwidth forms (a "：" in an English text).
const QRegularExpression kCjk(QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{F900}-\\x{FAFF}"
                                             "\\x{FF01}-\\x{FF5E}]"));

// Named in both languages on purpose, so a user who cannot read the one shown finds them.
const QStringList kBilingual{QStringLiteral("语言 / Language"), QStringLiteral("中文")};

QString pathOf(const QObject* object) {
    QStringList names;
    for (; object; object = object->parent())
        names.prepend(object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                     : object->objectName());
    return names.join('/');
}

// The texts of widget and its children that a user reads, each with where it is.
QStringList visibleTexts(const QWidget* window) {
    QStringList texts;
    auto add = [&texts](const QObject* where, const QString& text) {
        if (!text.isEmpty())
            texts << pathOf(where) + ": " + text;
    };
    add(window, window->windowTitle());
    QList<const QWidget*> widgets{window};
    for (const QWidget* child : window->findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* widget : qAsConst(widgets)) {
        if (auto* label = qobject_cast<const QLabel*>(widget))
            add(label, label->text());
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(button, button->text());
        if (auto* group = qobject_cast<const QGroupBox*>(widget))
            add(group, group->title());
        if (auto* edit = qobject_cast<const QLineEdit*>(widget))
            add(edit, edit->placeholderText());
        if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                add(combo, combo->itemText(i));
        }
        if (auto* tabs = qobject_cast<const QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs, tabs->tabText(i));
        }
        if (auto* header = qobject_cast<const QHeaderView*>(widget); header && header->model()) {
            const int count = header->orientation() == Qt::Horizontal ? header->model()->columnCount()
                                                                      : header->model()->rowCount();
            for (int i = 0; i < count; ++i)
                add(header, header->model()->headerData(i, header->orientation()).toString());
        }
        if (auto* menu = qobject_cast<const QMenu*>(widget)) {
            for (const QAction* action : menu->actions())
                add(menu, action->text());
        }
    }
    return texts;
}

} // namespace

class TestEnglishWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPageSpeaksEnglish();

private:
    TestEnvironment m_env;
};

void TestEnglishWindow::everyPageSpeaksEnglish() {
    SettingManager::instance().setLanguage(QStringLiteral("en"));
    QVERIFY(applyLanguage(SettingManager::instance().language()));
    PromptRecorder prompts;
    MainWindow window;
    window.initialise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    DisplayWidgetsManager* registry = DisplayWidgetsManager::instance();
    for (const DisplayWidgetsManager::Entry& entry : DisplayWidgetsManager::pageTable()) {
        // The upgrade page's three sub-pages are entries of their own.
        const int subPages = entry.className == QLatin1String("FirmwareUpgradeWidget") ? 3 : 1;
        for (int subPage = 0; subPage < subPages; ++subPage)
            registry->showPage(entry.className, subPage);
    }
    for (const DisplayWidgetsManager::Entry& entry : DisplayWidgetsManager::toolTable())
        registry->showTool(entry.className, &window);
    for (const DisplayWidgetsManager::Entry& entry : DisplayWidgetsManager::helpTable())
        registry->showDialog(entry.className, &window);
    // The pages' own dialogs.
    for (QWidget* dialog :
         std::initializer_list<QWidget*>{new SetPromptDialog(&window), new SerialCustomDialog(&window)}) {
        dialog->setWindowFlag(Qt::Dialog);
        dialog->show();
    }
    QTest::qWait(200);

    QStringList chinese;
    for (const QWidget* topLevel : QApplication::topLevelWidgets()) {
        for (const QString& text : visibleTexts(topLevel)) {
            const QString shown = text.mid(text.indexOf(QLatin1String(": ")) + 2);
            if (text.contains(kCjk) && !kBilingual.contains(shown))
                chinese << text;
        }
    }
    // Whatever a page said on opening, in a message box, counts too.
    for (const PromptRecorder::Message& message : qAsConst(prompts.messages)) {
        if ((message.title + message.text).contains(kCjk))
            chinese << "message: " + message.title + " / " + message.text;
    }
    // Each on a line of its own: a failure message of Qt Test is cut short.
    for (const QString& text : qAsConst(chinese))
        qWarning().noquote() << text;
    QVERIFY2(chinese.isEmpty(), qPrintable(QStringLiteral("%1 texts hold Chinese").arg(chinese.size())));
}

QTEST_MAIN(TestEnglishWindow)
#include "tst_englishwindow.moc"
