/*
 * Sends each log line to the page with a numeric level: error 2, warning 1, otherwise 0.
 */
#include "hosts/web/WebLogSink.h"

#include "hosts/web/WebImports.h"

namespace vex {

void WebLogSink::Write(LogLevel level, std::string_view line) {
    int code = level == LogLevel::Error ? 2 : level == LogLevel::Warning ? 1 : 0;
    vex_host_log(code, line.data(), line.size());
}

}  // namespace vex
