/*
 * Filters log lines by a minimum level and hands those that pass to the installed sink, or to
 * stderr when there is none. The sink and the level are process-wide state behind two accessor
 * functions. Quote and Clip share one helper that shortens and escapes outside text before a
 * caller puts it in a line.
 */
#include "platform/engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <string>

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
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view line) {
    if (level < CurrentMinimum()) return;
    if (auto& sink = CurrentSink()) {
        sink(level, line);
        return;
    }
    // A string_view need not end in a zero byte, so the length is passed along.
    std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(line.size()), line.data());
}

void Log::SetMinimumLevel(LogLevel level) {
    CurrentMinimum() = level;
}
LogLevel Log::MinimumLevel() {
    return CurrentMinimum();
}

namespace {
std::string Clipped(std::string_view text, std::size_t maxBytes, bool quoted) {
    // With "aé" (3 bytes) and a limit of 2, n steps back from 2 to 1, giving a (+2 more bytes).
    std::size_t n = std::min(text.size(), maxBytes);
    // Back to the start of a character cut in two.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::string out;
    out.reserve(n + 32);
    if (quoted) out += '"';
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, since a signed UTF-8 byte could be negative and pass for a control byte below
        // 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        if (quoted && (c == '"' || c == '\\')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (quoted) out += '"';
    if (n < text.size()) out += " (+" + std::to_string(text.size() - n) + " more bytes)";
    return out;
}
}  // namespace

std::string Log::Quote(std::string_view text, std::size_t maxBytes) {
    return Clipped(text, maxBytes, true);
}

std::string Log::Clip(std::string_view text, std::size_t maxBytes) {
    return Clipped(text, maxBytes, false);
}

Log::Sink Log::SetSink(Sink sink) {
    // The old sink has to be moved out before the assignment overwrites it.
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

}  // namespace dt
