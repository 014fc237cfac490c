#include "startup.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

bool loadQtTranslations(QCoreApplication& app) {
    // The window speaks Chinese whatever the system's language.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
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
