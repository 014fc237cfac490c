#pragma once

// Leveled logging. Every line carries the source "file@line" before its text:
//   LOG_DEBUG() << "m_parse.length = " << length;
// Items are separated by spaces and strings are not quoted, as with qDebug().noquote().

#include <QDebug>
#include <QString>
#include <spdlog/common.h>

class LogLine {
public:
    LogLine(spdlog::level::level_enum level, const char* file, int line);
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;
    QDebug& stream() { return m_stream; }

private:
    spdlog::level::level_enum m_level;
    QString m_text;
    QDebug m_stream;
};

bool logEnabled(spdlog::level::level_enum level);

// One file per start in logDir, named "yyyy-MM-dd hh-mm-ss-log.txt", rotated at 1 MiB
// with 10 old files kept, level debug. Returns false when the file cannot be written;
// logging then goes nowhere and the program runs on.
bool startLogging(const QString& logDir);
void stopLogging();
// No lines anywhere, and none formatted: for processes that run the parsers in bulk.
void silenceLogging();

// A loop that runs once when the level is on: the line is neither built nor formatted when it is
// off, and an if/else around a log line stays unambiguous.
#define DAZI_LOG(level)                                                                                      \
    for (bool dazi_log_on = logEnabled(level); dazi_log_on; dazi_log_on = false)                             \
    LogLine(level, __FILE__, __LINE__).stream()

#define LOG_TRACE() DAZI_LOG(spdlog::level::trace)
#define LOG_DEBUG() DAZI_LOG(spdlog::level::debug)
#define LOG_INFO() DAZI_LOG(spdlog::level::info)
#define LOG_WARN() DAZI_LOG(spdlog::level::warn)
#define LOG_ERROR() DAZI_LOG(spdlog::level::err)
#define LOG_FATAL() DAZI_LOG(spdlog::level::critical)
