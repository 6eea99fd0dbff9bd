#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class LogLevel { Info, Warning, Error };

// The engine's log: one plain line per message, to stderr and to every capture.
class Log {
public:
    static void info(std::string_view message) { write(LogLevel::Info, message); }
    static void warning(std::string_view message) { write(LogLevel::Warning, message); }
    static void error(std::string_view message) { write(LogLevel::Error, message); }
    static void write(LogLevel level, std::string_view message);
    // Lines below this level are kept from stderr (captures still see them).
    static void setStderrLevel(LogLevel level);
    static void setStderrEnabled(bool enabled);

    struct Entry {
        LogLevel level;
        std::string message;
    };

private:
    friend class LogCapture;
};

// Collects every line logged while it lives; tests read them back.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Log::Entry>& entries() const { return entries_; }
    std::vector<std::string> lines() const;
    // Number of lines that contain the text.
    int count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    void clear() { entries_.clear(); }

private:
    friend class Log;
    std::vector<Log::Entry> entries_;
};

} // namespace vx
