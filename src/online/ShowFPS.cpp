#include "online/ShowFPS.h"

#include <cmath>
#include <string>

#include "platform/Time.h"

namespace vex {

void ShowFPS::Update() {
    deltaTime += (Time::deltaTime() - deltaTime) * 0.1f;
    if (!fpsText || deltaTime <= 0) return;
    // The smoothed frame time nears a steady one from below, so its rate stays a hair above the
    // true one: without the allowance a steady 60 would read 61 for ever.
    fpsText->text = "FPS: " + std::to_string(static_cast<int>(std::ceil(1.0f / deltaTime - 0.001f)));
}

}  // namespace vex
