// Plain-line logging to stderr and the log file in the data folder; tests capture it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

void Log(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);
void LogAt(LogLevel level, std::string_view line);

// Also write every line to this file (appending). Empty path closes it. A file that cannot be
// opened, or that stops taking lines (a full disk), is said once in an error line.
void SetLogFile(const std::string& path);
// Engine logging on/off (the application facade's switch). Errors are always written.
void SetLoggingEnabled(bool on);
bool LoggingEnabled();
// Silence stderr (tests keep the history and captures).
void SetLogEcho(bool on);

// Every line logged since start (or the last ClearLogHistory), oldest first.
const std::vector<std::string>& LogHistory();
void ClearLogHistory();

// Collects the lines logged while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool Contains(std::string_view needle) const;
    size_t Count(std::string_view needle) const;

private:
    friend void LogAt(LogLevel, std::string_view);
    std::vector<std::string> lines_;
    LogCapture* prev_;
};

}  // namespace platform
