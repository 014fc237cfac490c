#pragma once

// The page registry: creates pages and tool dialogs by class name on first use, keeps them,
// and announces through its signals what was created and what must be shown.

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <map>
#include <optional>

class QWidget;

class DisplayWidgetsManager : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString className;
        QString title;
    };
    using Table = QVector<Entry>;
    using Factory = std::function<QWidget*()>;

    static DisplayWidgetsManager* instance();

    // The menu tables, in menu order, with the untranslated titles.
    static const Table& pageTable();
    static const Table& toolTable();
    static const Table& helpTable();
    // What the mode-start button sends for the page in front: a worker message with the mode's
    // long command, and its second argument.
    struct ModeStart {
        int messageId;
        int mode;
        QVariant var2;
    };
    // None for a page without the mode-start button.
    static std::optional<ModeStart> modeStartOf(const QString& className);
    // A table title in the window's language, for menus and window titles.
    static QString displayTitle(const QString& title);
    // Searches the page, tool, (empty) extra and help tables in that order; empty when absent.
    static QString titleOf(const QString& className);

    // A new widget without parent; null when the class has no factory.
    QWidget* createWidget(const QString& className) const;
    // Shows the page, creating it on first use; true when it was newly created.
    bool showPage(const QString& className, int subPage);
    // Opens the tool or dialog as a window of parent unless it is open already.
    void showTool(const QString& className, QWidget* parent);
    void showDialog(const QString& className, QWidget* parent);
    // Shows the pages named in display.json, or the first page when it names none.
    void restorePages();

    // The page created under that class name, or null.
    QWidget* page(const QString& className) const { return m_pages.value(className); }
    // The class name of the page in front; empty before the first.
    QString currentPage() const;

Q_SIGNALS:
    void SignalIsCreatedSucceed(bool isSucceed, QWidget* widget, QString className);
    void SignalUpdateCheckedStatus(QString className, bool checked, int check_which_one);
    void SignalChangeWidget(QString className);
    void SignalShowOrHideModeBtn(bool flag);
    void SignalChangeSubWidget(QString class_name, int check_which_one);

private:
    DisplayWidgetsManager();
    void openWindow(QMap<QString, QWidget*>& open, const QString& className, QWidget* parent);
    // Drops a widget from the tables when it is destroyed with its window, so a later window
    // never gets a dangling page.
    void forgetWhenDestroyed(QMap<QString, QWidget*>& table, const QString& className, QWidget* widget);
    // The page comes to the front: it and the one it replaces are told (ActivatablePage).
    void activate(QWidget* page);

    QMap<QString, QWidget*> m_pages;
    QPointer<QWidget> m_currentPage;
    QMap<QString, QWidget*> m_openTools;
    QMap<QString, QWidget*> m_openDialogs;
    std::map<QString, Factory> m_factories;
};
