#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/InputRecording.h"

namespace vex {

class Engine;

// Plays a recording back into an engine, one recorded frame per Step. The host first seeds the
// engine with rec.seed, resizes it to rec.width/height/devicePixelRatio and performs rec.setup,
// the way it did when recording; then the same frames with the same inputs give the same game.
class InputReplay {
public:
    InputReplay(Engine& engine, const InputRecording& rec);
    bool done() const { return frame_ >= rec_.frameSeconds.size(); }
    // The next frame to play (0 = first recorded frame).
    uint32_t frame() const { return frame_; }
    // Queues the inputs of the next frame, then runs it with its recorded seconds. Does nothing
    // once done.
    void Step();

private:
    Engine& engine_;
    InputRecording rec_;  // a copy: the caller's may go away or keep growing
    uint32_t frame_ = 0;
    size_t nextInput_ = 0;
};

}  // namespace vex
