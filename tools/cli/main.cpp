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

    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");

    const QStringList args = QCoreApplication::arguments().mid(1);
    if (!args.isEmpty()) {
        for (const CliCommand* command : commandTable()) {
            if (args.first() == QLatin1String(command->name))
                return command->run(args.mid(1), out, err);
        }
    }
    err << usageText();
    return ExitUsage;
}
