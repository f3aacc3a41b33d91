/*
 * Passes master volume to and from the current engine, without clamping it.
 */
#include "platform/Audio.h"

#include "platform/Engine.h"

namespace vex {

void Audio::SetMasterVolume(float volume) { Engine::Current()->SetMasterVolume(volume); }
float Audio::masterVolume() { return Engine::Current()->masterVolume(); }

}  // namespace vex
