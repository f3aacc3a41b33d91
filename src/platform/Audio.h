#pragma once

namespace vex {

// Static view of the current engine's master volume (0..1).
struct Audio {
    static void SetMasterVolume(float volume);
    static float masterVolume();
};

}  // namespace vex
