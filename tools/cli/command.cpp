#include "command.h"

#include "core/appversion.h"
#include "core/settingmanager.h"

#include <QTranslator>

namespace {

constexpr char kProgram[] = "dazirarav-cli";
constexpr int kWidth = 100;

// The forms of a command's arguments: its synopsis cut at each " | " outside brackets ("a|b"
// without spaces is one argument's choices).
QStringList argumentForms(const QString& arguments) {
    QStringList forms;
    QString form;
    int depth = 0;
    const auto at = [&arguments](int i) { return i >= 0 && i < arguments.size() ? arguments[i] : QChar(); };
    for (int i = 0; i < arguments.size(); ++i) {
        const QChar c = arguments[i];
        if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        const bool separator = c == '|' && depth == 0 && at(i - 1) == ' ' && at(i + 1) == ' ';
        if (separator) {
            forms << form.trimmed();
            form.clear();
            continue;
        }
        form += c;
    }
    return forms << form.trimmed();
}

// A CJK character: two terminal columns wide, and a line may break before it.
bool isWide(QChar c) {
    const ushort u = c.unicode();
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
           (u >= 0xFFE0 && u <= 0xFFE6);
}

// Terminal columns of text.
int columns(const QString& text) {
    int width = 0;
    for (const QChar c : text)
        width += isWide(c) ? 2 : 1;
    return width;
}

// text cut into lines of at most kWidth columns, the first after first, the others after indent.
// Words end at spaces; each CJK character is a word of its own, written without a space.
QString wrapped(const QString& first, const QString& indent, const QString& text) {
    QString result;
    QString line = first;
    bool lineHasWord = false;
    int i = 0;
    while (i < text.size()) {
        bool spaced = false;
        for (; i < text.size() && text[i] == ' '; ++i)
            spaced = true;
        if (i == text.size())
            break;
        int end = i + 1;
        if (!isWide(text[i]))
            while (end < text.size() && text[end] != ' ' && !isWide(text[end]))
                ++end;
        const QString word = text.mid(i, end - i);
        i = end;
        if (lineHasWord && columns(line) + (spaced ? 1 : 0) + columns(word) > kWidth) {
            result += line + '\n';
            line = indent;
            lineHasWord = false;
        }
        line += (lineHasWord && spaced ? " " : "") + word;
        lineHasWord = true;
    }
    return result + line + '\n';
}

// "name FORM" per form, the later ones under the first one's arguments.
QString synopsis(const CliCommand& command, const QString& lead) {
    QString text;
    const QString name = QString::fromLatin1(command.name);
    const QStringList forms = argumentForms(QString::fromLatin1(command.arguments));
    for (int i = 0; i < forms.size(); ++i) {
        const int leadColumns = columns(lead) + name.size();
        const QString first = i == 0 ? lead + name + ' ' : QString(leadColumns + 1, ' ');
        text += wrapped(first, QString(leadColumns + 5, ' '), forms[i]);
    }
    return text;
}

// Translates the command line's own context only: the texts of the layers below reach the
// command line as report lines, which stay in the program's own words.
class CliTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        return qstrcmp(context, "Cli") == 0 ? QTranslator::translate(context, sourceText, disambiguation, n)
                                            : QString();
    }
};

} // namespace

void applyCliLanguage() {
    if (SettingManager::instance().language() != QLatin1String("en"))
        return;
    // The translations are compiled in: make sure they are registered.
    Q_INIT_RESOURCE(translations);
    static CliTranslator translator;
    if (translator.load(QStringLiteral(":/translations/dazirarav_en.qm")))
        QCoreApplication::installTranslator(&translator);
}

const QVector<const CliCommand*>& commandTable() {
    static const QVector<const CliCommand*> table = {
        &frameCommand,  &checkCommand,          &versionCommand,   &paramsCommand,
        &tableCommand,  &streamCommand,         &decodeCommand,    &analyzeCommand,
        &updateCommand, &upgradeCommand,        &fwEncryptCommand, &fwCrcCommand,
        &fwInfoCommand, &adapterBitrateCommand, &stationCommand,   &calibrateCommand};
    return table;
}

QString usageLine(const CliCommand& command) {
    return Cli::tr("用法：%1 %2 %3").arg(kProgram, command.name, command.arguments);
}

QString usageText() {
    QString text = Cli::tr("用法：%1 COMMAND [ARGUMENTS]\n"
                           "      %1 COMMAND --help    COMMAND 的作用和参数\n"
                           "      %1 --version\n\n"
                           "命令：\n")
                       .arg(kProgram);
    for (const CliCommand* command : commandTable())
        text += synopsis(*command, QStringLiteral("  "));
    return text;
}

QString commandHelp(const CliCommand& command) {
    QString text = synopsis(command, Cli::tr("用法：%1 ").arg(kProgram)) + '\n' +
                   wrapped(QString(), QString(), Cli::tr(command.summary));
    if (QString::fromLatin1(command.arguments).contains(QLatin1String("LINK")))
        text += '\n' +
                wrapped(QString(), QStringLiteral("      "),
                        Cli::tr("LINK：--serial PORT [--baud N] | --can CHANNEL [--bitrate CODE] [--id ID] "
                                "[--plugin NAME]；通道 0x51..0x54，波特率代码 0x0014 (1M)、"
                                "0x001C (500k)、0x011C (250k)、0x031C (125k)；CAN 插件 peakcan、"
                                "socketcan、virtualcan"));
    return text;
}

QString versionText() {
    return QStringLiteral("%1 %2\n").arg(kProgram, kAppVersion);
}
