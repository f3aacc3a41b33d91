/*
 * Prefixes errors and warnings, then prints by explicit length because a string_view need not be
 * null-terminated.
 */
#include "platform/StderrLogSink.h"

#include <cstdio>

namespace vex {

void StderrLogSink::Write(LogLevel level, std::string_view line) {
    const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(line.size()), line.data());
}

}  // namespace vex
