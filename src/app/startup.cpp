#include "startup.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

bool applyLanguage(const QString& language) {
    // The translations are compiled into the program: make sure they are registered.
    Q_INIT_RESOURCE(translations);
    // One translator at a time: a switch replaces the one before.
    static QTranslator* current = nullptr;
    if (current) {
        QCoreApplication::removeTranslator(current);
        delete current;
        current = nullptr;
    }
    // Our texts' source is Chinese and Qt's is English, so each language needs only the other's.
    auto* translator = new QTranslator(qApp);
    const bool loaded = language == QLatin1String("en")
                            ? translator->load(QStringLiteral(":/translations/dazirarav_en.qm"))
                            : translator->load(QStringLiteral("qtbase_zh_CN"),
                                               QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete translator;
        return false;
    }
    current = translator;
    return QCoreApplication::installTranslator(translator);
}

bool applySkin() {
    // The resources live in a static library: make sure they are registered.
    Q_INIT_RESOURCE(resources);
    QFile skin(":/skin/resources/skin/skin.qss");
    if (!skin.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray styleSheet = skin.readAll();
    if (styleSheet.isEmpty()) {
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(styleSheet));
    return true;
}

QRect placeWindow(QSize screen, QSize designed) {
    const int left = (screen.width() - designed.width()) / 3;
    const int top = int((screen.height() - designed.height()) / 3.5);
    return QRect(left, top, int(screen.width() * 0.75), int(screen.height() * 0.8));
}
