/*
 * Forwards every call to the clock of the current engine, so component code needs no engine
 * reference. The setters change that shared clock and so affect all code that reads it.
 */
#include "platform/Time.h"

#include "platform/Engine.h"

namespace vex {

namespace {
// Looked up on each call, so a change of current engine takes effect at once.
Clock& C() { return Engine::Current()->clock(); }
}  // namespace

float Time::deltaTime() { return C().deltaTime(); }
float Time::unscaledDeltaTime() { return C().unscaledDeltaTime(); }
float Time::fixedDeltaTime() { return C().fixedDeltaTime(); }
void Time::SetFixedDeltaTime(float seconds) { C().SetFixedDeltaTime(seconds); }
float Time::timeScale() { return C().timeScale(); }
void Time::SetTimeScale(float scale) { C().SetTimeScale(scale); }
double Time::time() { return C().time(); }
double Time::unscaledTime() { return C().unscaledTime(); }
float Time::timeSinceLevelLoad() { return C().timeSinceLevelLoad(); }
uint64_t Time::frameCount() { return C().frameCount(); }
int Time::targetFrameRate() { return C().targetFrameRate(); }
void Time::SetTargetFrameRate(int fps) { C().SetTargetFrameRate(fps); }

}  // namespace vex
