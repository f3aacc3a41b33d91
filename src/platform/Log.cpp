/*
 * Sends each log line to the current engine, or to a temporary stderr sink when there is none, so
 * logging also works without an engine.
 */
#include "platform/Log.h"

#include "platform/Engine.h"
#include "platform/EngineInternals.h"
#include "platform/StderrLogSink.h"

namespace vex {

void LogAt(LogLevel level, std::string_view line) {
    if (Engine* e = Engine::Current())
        EngineInternals::Write(*e, level, line);
    else
        StderrLogSink{}.Write(level, line);
}

void Log(std::string_view line) { LogAt(LogLevel::Info, line); }
void LogWarning(std::string_view line) { LogAt(LogLevel::Warning, line); }
void LogError(std::string_view line) { LogAt(LogLevel::Error, line); }

}  // namespace vex
