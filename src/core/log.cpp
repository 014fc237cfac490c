/*
 * Routes log lines to spdlog's default logger. A LogLine gathers its text through QDebug and hands
 * it over when destroyed. startLogging puts a rotating file behind the default logger, or a null
 * sink when the file fails. stopLogging and silenceLogging swap in null loggers.
 */
#include "log.h"

#include <QDateTime>
#include <QDir>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

namespace {
constexpr size_t kMaxFileSize = 1048576;
constexpr size_t kKeptFiles = 10;
} // namespace

LogLine::LogLine(spdlog::level::level_enum level, const char* file, int line)
    : m_level(level), m_stream(&m_text) {
    m_stream.noquote();
    // The "file@line " prefix comes first; QDebug then appends items with spaces between, and the
    // destructor trims the trailing one before the UTF-8 text goes out.
    m_text = QString::fromUtf8(file) + QLatin1Char('@') + QString::number(line) + QLatin1Char(' ');
}

LogLine::~LogLine() {
    const QByteArray utf8 = m_text.trimmed().toUtf8();
    spdlog::default_logger_raw()->log(m_level, spdlog::string_view_t(utf8.constData(), size_t(utf8.size())));
}

bool logEnabled(spdlog::level::level_enum level) {
    return spdlog::default_logger_raw()->should_log(level);
}

bool startLogging(const QString& logDir) {
    // mkdir makes only the last directory level, and the file name is appended to logDir as it is,
    // so logDir must end with a separator.
    QDir().mkdir(logDir);
    const QString path = logDir + QDateTime::currentDateTime().toString("yyyy-MM-dd hh-mm-ss") + "-log.txt";
    std::shared_ptr<spdlog::logger> logger;
    bool fileOpen = true;
    try {
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.toStdString(), kMaxFileSize,
                                                                           kKeptFiles);
        logger = std::make_shared<spdlog::logger>("dazi", sink);
    } catch (const spdlog::spdlog_ex&) {
        logger = std::make_shared<spdlog::logger>("dazi", std::make_shared<spdlog::sinks::null_sink_mt>());
        fileOpen = false;
    }
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %^%l%$ [%t] %v");
    logger->set_level(spdlog::level::debug);
    // Info and above flush at once; debug lines wait for the one-second flush.
    logger->flush_on(spdlog::level::info);
    spdlog::set_default_logger(logger);
    spdlog::flush_every(std::chrono::seconds(1));
    return fileOpen;
}

void stopLogging() {
    spdlog::default_logger_raw()->flush();
    // Threads that still log after this write nowhere instead of into a closed file.
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("dazi", std::make_shared<spdlog::sinks::null_sink_mt>()));
}

void silenceLogging() {
    auto logger = std::make_shared<spdlog::logger>("dazi", std::make_shared<spdlog::sinks::null_sink_mt>());
    // Level off makes logEnabled false, so the log macros build no line at all.
    logger->set_level(spdlog::level::off);
    spdlog::set_default_logger(logger);
}
