/*
 * Sends each message to stderr and to the captures alive at that moment, all through one shared
 * state behind a mutex. A capture adds its own address to that state when constructed and removes
 * it when destroyed, so write() can append straight into it. Level and enable settings affect
 * stderr alone.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace vx {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<LogCapture*> captures;
    LogLevel stderrLevel = LogLevel::Info;
    bool stderrEnabled = true;
};

// A function-local static is built on first use, so logging works even from the initializers of
// other globals.
LogState& state() {
    static LogState s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Warning:
        return "warning: ";
    case LogLevel::Error:
        return "error: ";
    default:
        return "";
    }
}
} // namespace

void Log::write(LogLevel level, std::string_view message) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Relies on LogLevel being declared in rising severity.
    if (s.stderrEnabled && level >= s.stderrLevel) {
        // The view need not end in a null character, hence the explicit length.
        std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(message.size()),
                     message.data());
    }
    for (LogCapture* c : s.captures)
        c->entries_.push_back({level, std::string(message)});
}

void Log::setStderrLevel(LogLevel level) {
    std::lock_guard lock(state().mutex);
    state().stderrLevel = level;
}

void Log::setStderrEnabled(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().stderrEnabled = enabled;
}

LogCapture::LogCapture() {
    std::lock_guard lock(state().mutex);
    state().captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(state().mutex);
    auto& v = state().captures;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> out;
    for (const auto& e : entries_)
        out.push_back(e.message);
    return out;
}

// A line counts once however often the text occurs in it, and an empty text matches every line.
int LogCapture::count(std::string_view text) const {
    int n = 0;
    for (const auto& e : entries_)
        if (e.message.find(text) != std::string::npos) ++n;
    return n;
}

} // namespace vx
