#include "platform/engine/Log.h"

#include <cstdio>

namespace dt {
namespace {
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
LogLevel& CurrentMinimum() {
    static LogLevel level = LogLevel::Info;
    return level;
}
}  // namespace

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view line) {
    if (level < CurrentMinimum()) return;
    if (auto& sink = CurrentSink()) {
        sink(level, line);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(line.size()), line.data());
}

void Log::SetMinimumLevel(LogLevel level) { CurrentMinimum() = level; }
LogLevel Log::MinimumLevel() { return CurrentMinimum(); }

Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

}  // namespace dt
