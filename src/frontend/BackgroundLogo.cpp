#include "frontend/BackgroundLogo.h"

#include "platform/Mathf.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace vex {

void BackgroundLogo::Update() {
    time += Time::deltaTime();
    const float t = time;
    float alpha = 0;
    if (t <= kDarkSeconds) {
        color = 1 - Mathf::Clamp01(t * 4);
    } else {
        color = Mathf::Clamp01((t - kDarkSeconds) / kLightSeconds);
        alpha = color;
    }
    if (background) background->color = {color, color, color, 1};
    if (logo) logo->color = {1, 1, 1, alpha};
    // Asked again every frame until the load happens at the end of one.
    if (t > kShowSeconds) SceneManager::LoadScene(kNextScene);
}

}  // namespace vex
