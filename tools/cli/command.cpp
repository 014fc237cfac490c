#include "command.h"

#include "core/appversion.h"

#include <QCoreApplication>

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

// text cut into lines of at most kWidth columns at spaces, the first after first, the others
// after indent.
QString wrapped(const QString& first, const QString& indent, const QString& text) {
    QString result;
    QString line = first;
    bool lineHasWord = false;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        if (lineHasWord && line.size() + 1 + word.size() > kWidth) {
            result += line + '\n';
            line = indent;
            lineHasWord = false;
        }
        line += (lineHasWord ? " " : "") + word;
        lineHasWord = true;
    }
    return result + line + '\n';
}

// "name FORM" per form, the later ones under the first one's arguments.
QString synopsis(const CliCommand& command, const QString& lead) {
    QString text;
    const QString name = QString::fromLatin1(command.name);
    const QStringList forms = argumentForms(cliTr(command.arguments));
    for (int i = 0; i < forms.size(); ++i) {
        const QString first = i == 0 ? lead + name + ' ' : QString(lead.size() + name.size() + 1, ' ');
        text += wrapped(first, QString(lead.size() + name.size() + 5, ' '), forms[i]);
    }
    return text;
}

} // namespace

const QVector<const CliCommand*>& commandTable() {
    static const QVector<const CliCommand*> table = {
        &frameCommand,  &checkCommand,          &versionCommand,   &paramsCommand,
        &tableCommand,  &streamCommand,         &decodeCommand,    &analyzeCommand,
        &updateCommand, &upgradeCommand,        &fwEncryptCommand, &fwCrcCommand,
        &fwInfoCommand, &adapterBitrateCommand, &stationCommand,   &calibrateCommand};
    return table;
}

QString cliTr(const char* text) {
    return QCoreApplication::translate("dazirarav-cli", text);
}

QString usageLine(const CliCommand& command) {
    return cliTr("usage: %1 %2 %3").arg(kProgram, command.name, command.arguments);
}

QString usageText() {
    QString text = cliTr("usage: %1 COMMAND [ARGUMENTS]\n"
                         "       %1 COMMAND --help    what COMMAND does and takes\n"
                         "       %1 --version\n\n"
                         "commands:\n")
                       .arg(kProgram);
    for (const CliCommand* command : commandTable())
        text += synopsis(*command, QStringLiteral("  "));
    return text;
}

QString commandHelp(const CliCommand& command) {
    QString text = synopsis(command, cliTr("usage: %1 ").arg(kProgram)) + '\n' +
                   wrapped(QString(), QString(), cliTr(command.summary));
    if (QString::fromLatin1(command.arguments).contains(QLatin1String("LINK")))
        text +=
            '\n' + wrapped(QString(), QStringLiteral("      "),
                           cliTr("LINK: --serial PORT [--baud N] | --can CHANNEL [--bitrate CODE] [--id ID] "
                                 "[--plugin NAME]; channels 0x51..0x54, bit-rate codes 0x0014 (1M), "
                                 "0x001C (500k), 0x011C (250k), 0x031C (125k); plug-ins peakcan, "
                                 "socketcan, virtualcan"));
    return text;
}

QString versionText() {
    return QStringLiteral("%1 %2\n").arg(kProgram, kAppVersion);
}
