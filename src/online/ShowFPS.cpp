#include "online/ShowFPS.h"

#include <cmath>
#include <string>

#include "platform/Time.h"

namespace vex {

void ShowFPS::Update() {
    deltaTime += (Time::deltaTime() - deltaTime) * 0.1f;
    if (!fpsText || deltaTime <= 0) return;
    fpsText->text = "FPS: " + std::to_string(static_cast<int>(std::ceil(1.0f / deltaTime)));
}

}  // namespace vex
