#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/LogSink.h"

namespace vex {

// Keeps every log line (tests read them); optionally echoes to stderr.
class MemoryLogSink : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    bool echoToStderr = false;

    void Write(LogLevel level, std::string_view line) override;
    const std::vector<Line>& lines() const { return lines_; }
    bool Contains(std::string_view fragment) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
};

}  // namespace vex
