/*
 * Installs itself as the log's sink and puts the earlier sink and level back on destruction, so
 * nested captures must end in reverse order.
 */
#pragma once
// Test helper: records every log line (all levels) while it lives.
#include <string>
#include <vector>

#include "platform/engine/Log.h"

namespace dt {

class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture() : previousLevel_(Log::MinimumLevel()) {
        Log::SetMinimumLevel(LogLevel::Debug);
        previous_ = Log::SetSink([this](LogLevel level, std::string_view text) {
            // The text is copied because the view is only good for the duration of the call.
            lines_.push_back({level, std::string(text)});
        });
    }
    ~LogCapture() {
        Log::SetSink(std::move(previous_));
        Log::SetMinimumLevel(previousLevel_);
    }
    // The installed sink holds `this`, so a copy would not receive lines and would restore the
    // sink twice.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return lines_; }
    bool Contains(LogLevel level, const std::string& text) const {
        for (const auto& l : lines_)
            if (l.level == level && l.text == text) return true;
        return false;
    }
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    Log::Sink previous_;
    LogLevel previousLevel_;
};

}  // namespace dt
