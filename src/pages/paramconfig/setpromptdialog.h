#pragma once

// Writes a parameter file's values into module after module on a production line: one pass
// sets every value and saves them to the module's flash, then the dialog waits for the next
// module, which announces itself with its bootloader's "HC32_UPLOADER" when powered.

#include "core/clock.h"
#include "core/syncstringdetector.h"

#include <QDialog>
#include <QMap>
#include <QVariant>

class QLabel;
class QProgressBar;
class QPushButton;

class SetPromptDialog : public QDialog {
    Q_OBJECT
public:
    // The clock times the quiet spell after a pass in which a bootloader announcement is the
    // module just configured, not the next one.
    explicit SetPromptDialog(QWidget* parent = nullptr, const Clock& clock = Clock::system());

    // Takes the imported name -> value map; names that are no parameter are dropped. notes
    // name the file's lines that are not applied; the dialog shows them.
    void load(const QMap<QString, float>& namedValues, const QStringList& notes = {});
    const QMap<quint32, float>& values() const { return m_values; }

    quint32 moduleNumber() const { return m_moduleNumber; }
    // True while the write loop runs (between passes too).
    bool isRunning() const { return m_running; }

public Q_SLOTS:
    void on_btn_set_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // An announcement closer than this to the end of a pass still comes from the module just
    // configured, restarting after its flash save.
    static constexpr qint64 kNextModuleQuietMs = 2000;
    static constexpr int kNextModulePollMs = 100;

    void buildForm();
    void runWriteLoop();
    // Waits for go; false when the loop was stopped meanwhile.
    bool waitForNextPass();
    // Asks whether to repeat a failed pass; No waits for the next module.
    void askRetry(const QString& question, bool logOtherAnswer);
    void onPageMessage(int id, const QVariant& var1);
    void showProgress(int acknowledged);

    QMap<quint32, float> m_values;
    quint32 m_moduleNumber = 1;
    bool m_stopped = false;
    bool m_go = true;
    const Clock& m_clock;
    qint64 m_lastPassEnd = 0;
    // A freshly powered module's bootloader introduces itself with "HC32_UPLOADER".
    SyncStringDetector m_announcements;
    int m_okCount = 0;
    bool m_running = false;

    QLabel* m_status = nullptr;
    QLabel* m_notes = nullptr;
    QPushButton* m_setButton = nullptr;
    QProgressBar* m_progress = nullptr;
};
