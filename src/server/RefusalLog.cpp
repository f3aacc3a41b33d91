/*
 * Counts refusals by kind and thins out their log lines with a quiet period for each kind. Note
 * writes at once when its kind is not quiet, and otherwise only updates unsaid and lastAddress,
 * which a later Note or Tick reports. Callers supply the time, so Note and Tick must be given the
 * same clock.
 */
#include "server/RefusalLog.h"

namespace vex::server {

namespace {
constexpr double kLineSeconds = 1;
}

void RefusalLog::Note(std::string_view kind, std::string_view address, std::string_view detail, double now) {
    auto count = counts_.find(kind);
    if (count == counts_.end()) count = counts_.emplace(std::string(kind), 0).first;
    ++count->second;
    auto it = kinds_.find(kind);
    if (it == kinds_.end()) it = kinds_.emplace(std::string(kind), Kind{}).first;
    Kind& state = it->second;
    if (now < state.quietUntil) {
        ++state.unsaid;
        state.lastAddress = std::string(address);
        return;
    }
    std::string line = "refused (" + std::string(kind) + ") from " + std::string(address.empty() ? "?" : address);
    if (!detail.empty()) line += ": " + std::string(detail);
    if (state.unsaid > 0) {
        line +=
            " [and " + std::to_string(state.unsaid) + " more of this kind before, last from " + state.lastAddress + "]";
        state.unsaid = 0;
    }
    write_(line);
    state.quietUntil = now + kLineSeconds;
}

void RefusalLog::Summary(const std::string& kind, Kind& state) {
    write_("refused (" + kind + ") " + std::to_string(state.unsaid) + " more in the last second, last from " +
           state.lastAddress + "; " + std::to_string(counts_[kind]) + " in all");
    state.unsaid = 0;
}

void RefusalLog::Tick(double now) {
    for (auto& [kind, state] : kinds_) {
        if (state.unsaid > 0 && now >= state.quietUntil) {
            Summary(kind, state);
            // A summary also starts a quiet period: after a line at 5.0 and a summary at 6.0, the
            // kind stays quiet until 7.0.
            state.quietUntil = now + kLineSeconds;
        }
    }
}

}  // namespace vex::server
