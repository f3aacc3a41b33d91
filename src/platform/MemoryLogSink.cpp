/*
 * Stores each line before the optional echo to stderr, and searches the stored text.
 */
#include "platform/MemoryLogSink.h"

#include "platform/StderrLogSink.h"

namespace vex {

void MemoryLogSink::Write(LogLevel level, std::string_view line) {
    lines_.push_back({level, std::string(line)});
    if (echoToStderr) StderrLogSink{}.Write(level, line);
}

bool MemoryLogSink::Contains(std::string_view fragment) const {
    // Case-sensitive substring match; an empty fragment matches as soon as one line is stored.
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace vex
