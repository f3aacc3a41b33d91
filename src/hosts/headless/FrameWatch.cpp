/*
 * Gathers a match's faults from two sources, the host's log and the table checks, and joins them
 * in Finish. WatchLog keeps its place in the log between calls, so each line is looked at once per
 * watch.
 */
#include "hosts/headless/FrameWatch.h"

#include "cards/GameplayManager.h"
#include "hosts/headless/HeadlessHost.h"

namespace vex {

void FrameWatch::WatchLog(HeadlessHost& host, uint64_t frame) {
    const auto& lines = host.log().lines();
    // Errors past the limit are still counted but not listed: eight errors give five entries here
    // and "3 more errors" from Finish.
    for (; logSeen_ < lines.size(); ++logSeen_)
        if (lines[logSeen_].level == LogLevel::Error && ++errors_ <= kErrorsReported)
            broken_.push_back("error logged: seed " + std::to_string(seed_) + ", frame " + std::to_string(frame) +
                              ": " + lines[logSeen_].text);
}

GameplayManager* FrameWatch::After(HeadlessHost& host, uint64_t frame) {
    WatchLog(host, frame);
    GameplayManager* table = GameplayManager::Instance;
    if (!table) {
        broken_.push_back("table: seed " + std::to_string(seed_) + ", frame " + std::to_string(frame) +
                          ": the scene has no table controller");
        return nullptr;
    }
    checks_.Check(*table, frame);
    return table;
}

std::vector<std::string> FrameWatch::Finish() {
    // The summary goes into broken_ itself, so Finish belongs after the last frame and is meant to
    // be called once.
    if (errors_ > kErrorsReported)
        broken_.push_back("error logged: seed " + std::to_string(seed_) + ": " +
                          std::to_string(errors_ - kErrorsReported) + " more errors");
    std::vector<std::string> all = checks_.broken();
    all.insert(all.end(), broken_.begin(), broken_.end());
    return all;
}

}  // namespace vex
