#pragma once
#include <string_view>

namespace vex {

enum class LogLevel { Info, Warning, Error };

// Where debug log lines go; the host implements it (headless keeps them for tests).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view line) = 0;
};

}  // namespace vex
