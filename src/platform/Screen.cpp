/*
 * Reads screen size and pixel ratio from the current engine on each call, caching nothing.
 */
#include "platform/Screen.h"

#include "platform/Engine.h"

namespace vex {

int Screen::width() { return Engine::Current()->screenWidth(); }
int Screen::height() { return Engine::Current()->screenHeight(); }
float Screen::devicePixelRatio() { return Engine::Current()->devicePixelRatio(); }

}  // namespace vex
