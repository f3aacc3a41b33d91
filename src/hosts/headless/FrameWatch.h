#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/TableChecks.h"

namespace vex {

class GameplayManager;
class HeadlessHost;

// What a played or replayed match watches after every frame: the errors the game logged (a
// fault even when the table still looks sound) and the table checks.
class FrameWatch {
public:
    explicit FrameWatch(uint64_t seed) : seed_(seed), checks_(seed) {}

    // The errors logged since the last look.
    void WatchLog(HeadlessHost& host, uint64_t frame);
    // The log, then the table after this frame, checked; null (and a broken check) when the
    // scene has none.
    GameplayManager* After(HeadlessHost& host, uint64_t frame);
    void Add(std::string text) { broken_.push_back(std::move(text)); }

    // Every broken check: the table checks first.
    std::vector<std::string> Finish();

private:
    static constexpr int kErrorsReported = 5;  // a flood of one fault says no more than its first lines
    uint64_t seed_;
    TableChecks checks_;
    size_t logSeen_ = 0;
    int errors_ = 0;
    std::vector<std::string> broken_;
};

}  // namespace vex
