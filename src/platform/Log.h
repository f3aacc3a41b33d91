#pragma once
#include <string_view>

#include "platform/LogSink.h"

namespace vex {

// Debug log: one plain text line per call, to the current engine's sink (stderr without one).
void Log(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);
void LogAt(LogLevel level, std::string_view line);

}  // namespace vex
