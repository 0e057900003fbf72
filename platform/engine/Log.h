#pragma once
// The engine's log: plain English lines with a level. Everything goes to stderr
// unless a sink is installed (tests install one to read what was logged).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace dt {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Debug(std::string_view line) { Write(LogLevel::Debug, line); }
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);

    // Lines below this level are dropped before they reach the sink.
    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();
    // Replaces the sink; an empty sink restores stderr. Returns the previous sink.
    static Sink SetSink(Sink sink);

    // Outside data (a stored value, a received text, a data file's text) for a
    // log line: in double quotes, with quotes, backslashes and control bytes
    // escaped, clipped to `maxBytes` bytes of the text (never inside a UTF-8
    // character) and followed by how many bytes were left out, e.g.
    //   "Lorem ips" (+1048567 more bytes)
    // so that no value can make a line as big as itself.
    static constexpr std::size_t kQuoteBytes = 200;
    static std::string Quote(std::string_view text, std::size_t maxBytes = kQuoteBytes);
    // The same without the quotes (nor escaped quotes), for lines whose
    // wording puts the text in as it is: a short text comes back unchanged.
    static std::string Clip(std::string_view text, std::size_t maxBytes = kQuoteBytes);
};

const char* ToString(LogLevel level);

}  // namespace dt
