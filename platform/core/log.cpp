/*
 * Sends each log line to stderr, the log file, an in-memory history and every live LogCapture. All
 * entry points meet in LogAt, which adds the level prefix and works on one shared LogState.
 * Failures of the log file are reported through LogAt itself, so the flags that stop repeats must
 * be set before that nested call.
 */
#include "platform/core/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {
struct LogState {
    std::vector<std::string> history;
    FILE* file = nullptr;
    std::string filePath;
    bool fileFailed = false;  // said once; the file stays quiet about it from then on
    bool enabled = true;
    bool echo = true;
    // Newest live capture; the older ones follow through prev_.
    LogCapture* capture = nullptr;
};
LogState& State() {
    // Built on first use, so logging also works while other static objects are still being
    // constructed.
    static LogState s;
    return s;
}
constexpr size_t kMaxHistory = 20000;
}  // namespace

void LogAt(LogLevel level, std::string_view line) {
    LogState& s = State();
    // A line dropped here reaches neither the history nor the captures.
    if (!s.enabled && level != LogLevel::Error) return;
    std::string text;
    switch (level) {
        case LogLevel::Info: text = std::string(line); break;
        case LogLevel::Warning: text = "Warning: " + std::string(line); break;
        case LogLevel::Error: text = "Error: " + std::string(line); break;
    }
    if (s.echo) std::fprintf(stderr, "%s\n", text.c_str());
    std::string fileError;
    if (s.file) {
        // Cleared so that an old error code is not blamed; EIO is named if the failure sets none.
        errno = 0;
        // Flushing each line makes a full disk show up at the line that hit it.
        const bool written = std::fprintf(s.file, "%s\n", text.c_str()) >= 0 && std::fflush(s.file) == 0;
        if (!written && !s.fileFailed) {
            // Set before the nested LogAt below, which may fail on the same file and must not
            // report again.
            s.fileFailed = true;
            fileError = "Log: writing the log file '" + s.filePath + "' failed (" +
                        std::strerror(errno ? errno : EIO) + "); later lines may be missing from it";
        }
        // The file stays open and the next line is tried afresh.
        if (!written) std::clearerr(s.file);
    }
    // At 20000 lines the oldest 10000 go at once, so the costly shift happens once per 10000 lines
    // rather than on each one.
    if (s.history.size() >= kMaxHistory) s.history.erase(s.history.begin(), s.history.begin() + kMaxHistory / 2);
    s.history.push_back(text);
    for (LogCapture* c = s.capture; c; c = c->prev_) c->lines_.push_back(text);
    // Reported last, so the error follows the line that failed in the history and captures.
    if (!fileError.empty()) LogAt(LogLevel::Error, fileError);
}

void Log(std::string_view line) { LogAt(LogLevel::Info, line); }
void LogWarning(std::string_view line) { LogAt(LogLevel::Warning, line); }
void LogError(std::string_view line) { LogAt(LogLevel::Error, line); }

void SetLogFile(const std::string& path) {
    LogState& s = State();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.filePath = path;
    s.fileFailed = false;
    if (path.empty()) return;
    s.file = std::fopen(path.c_str(), "ae");
    // With no file set, the nested LogError skips the file step and cannot fail on it again.
    if (!s.file) {
        s.fileFailed = true;
        LogError("Log: cannot write the log file '" + path + "' (" + std::strerror(errno) +
                 "); lines go to stderr only");
    }
}
void SetLoggingEnabled(bool on) { State().enabled = on; }
bool LoggingEnabled() { return State().enabled; }
void SetLogEcho(bool on) { State().echo = on; }
const std::vector<std::string>& LogHistory() { return State().history; }
void ClearLogHistory() { State().history.clear(); }

LogCapture::LogCapture() : prev_(State().capture) { State().capture = this; }
LogCapture::~LogCapture() {
    // Captures nest; unlink this one wherever it sits.
    LogCapture** p = &State().capture;
    while (*p && *p != this) p = &(*p)->prev_;
    // Usually the head of the chain, but a capture destroyed out of order is cut from the middle.
    if (*p) *p = prev_;
}
bool LogCapture::Contains(std::string_view needle) const { return Count(needle) > 0; }
// Counts lines, not occurrences: a line holding the needle twice adds one.
size_t LogCapture::Count(std::string_view needle) const {
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace platform
