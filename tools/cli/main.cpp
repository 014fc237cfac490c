/*
 * Entry point of the command line tool. It sends warning-level spdlog output to stderr, registers
 * metatypes and applies the language setting. It then dispatches to the commandTable entry whose
 * name matches the first argument. --help, -h or --version given alone print their texts, and
 * '<name> --help' prints that command's help.
 */
#include "command.h"

#include "core/metatypes.h"

#include <QCoreApplication>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Standard output carries results only; anything the core has to complain about goes to stderr.
    auto logger = spdlog::stderr_logger_mt("dazi");
    logger->set_level(spdlog::level::warn);
    spdlog::set_default_logger(logger);

    registerMetaTypes();
    ensureLateMetaTypes();
    applyCliLanguage();

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Both streams write UTF-8 whatever the system locale, since the tool's own words are Chinese
    // unless ui/language is "en".
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");

    // Drops the program name from the arguments.
    const QStringList args = QCoreApplication::arguments().mid(1);
    const auto isHelp = [](const QString& arg) { return arg == "--help" || arg == "-h"; };
    if (args.size() == 1 && isHelp(args.first())) {
        out << usageText();
        return ExitOk;
    }
    if (args.size() == 1 && args.first() == "--version") {
        out << versionText();
        return ExitOk;
    }
    if (!args.isEmpty()) {
        for (const CliCommand* command : commandTable()) {
            if (args.first() != QLatin1String(command->name))
                continue;
            // Help is shown only when --help or -h is the sole word after the name; otherwise the
            // command parses it.
            if (args.size() == 2 && isHelp(args[1])) {
                out << commandHelp(*command);
                return ExitOk;
            }
            // The command gets the remaining arguments, and its return value becomes the process
            // exit code.
            return command->run(args.mid(1), out, err);
        }
    }
    // No arguments or an unknown command name print the full usage to stderr and exit 2.
    err << usageText();
    return ExitUsage;
}
