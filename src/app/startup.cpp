#include "startup.h"

#include "core/appversion.h"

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

QString commandLineAnswer(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--version")
            return QStringLiteral("DAZIrarav %1\n").arg(kAppVersion);
        if (argument == "--help" || argument == "-h")
            return QStringLiteral(
                "usage: DAZIrarav [--version | --help]\n\n"
                "The host program of the AHRS/IMU module: live data, recording, parameters,\n"
                "firmware upgrade, serial terminal, decoding. It opens its window; there are no\n"
                "other options. The settings are in config.ini, in the folder config beside the\n"
                "program, or in ~/.config/DAZIrarav for an installed program.\n"
                "Headless commands: dazirarav-cli --help. A module in software: module-sim --help.\n");
    }
    return QString();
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
