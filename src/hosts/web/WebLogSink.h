#pragma once
#include "platform/LogSink.h"

namespace vex {

// The debug log goes to the browser console (warnings and errors at their own levels).
class WebLogSink : public LogSink {
public:
    void Write(LogLevel level, std::string_view line) override;
};

}  // namespace vex
