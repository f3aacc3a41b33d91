/*
 * Feeds recorded pointer inputs to the engine just before the frame they belong to, using two
 * cursors that only move forward.
 */
#include "platform/InputReplay.h"

#include "platform/Engine.h"

namespace vex {

InputReplay::InputReplay(Engine& engine, const InputRecording& rec) : engine_(engine), rec_(rec) {}

void InputReplay::Step() {
    if (done()) return;
    while (nextInput_ < rec_.inputs.size() && rec_.inputs[nextInput_].frame <= frame_)
        engine_.QueuePointer(rec_.inputs[nextInput_++].input);
    engine_.Frame(rec_.frameSeconds[frame_++]);
}

}  // namespace vex
