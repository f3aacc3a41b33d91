#pragma once
#include "platform/LogSink.h"

namespace vex {

// Writes log lines to stderr (the engine's default sink).
class StderrLogSink : public LogSink {
public:
    void Write(LogLevel level, std::string_view line) override;
};

}  // namespace vex
