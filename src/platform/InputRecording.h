#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PointerInput.h"

namespace vex {

// What a session needs to be played again: the seed, the host's set-up, the screen, the real
// seconds of every frame and every pointer input with the frame it was handed out in. The
// engine appends to it while it is set (Engine::SetInputRecording); InputReplay plays it back.
struct InputRecording {
    uint64_t seed = 0;
    std::string setup;  // free text the host interprets, e.g. "scene=GameplayOffline seats=4"
    int width = 0;
    int height = 0;
    float devicePixelRatio = 1.0f;
    std::vector<double> frameSeconds;
    struct Input {
        uint32_t frame;  // 0 = first recorded frame
        PointerInput input;
    };
    std::vector<Input> inputs;

    // A compact text that Parse turns back into exactly this recording (numbers as hex floats,
    // runs of equal frame lengths folded, a checksum over the whole).
    std::string Serialize() const;
    // False, with `error` saying what and where, if the text is not a whole, undamaged
    // recording; `out` is then left as it was.
    static bool Parse(std::string_view text, InputRecording& out, std::string& error);
};

}  // namespace vex
