#pragma once

#include "platform/ComponentOf.h"
#include "platform/Image.h"
#include "platform/Ref.h"

namespace vex {

// The start-up logo scene: the background turns from white to black in 0.25 s, then back to
// white over 1.5 s while the logo fades in with it; after 6 s the main menu loads.
class BackgroundLogo : public ComponentOf<BackgroundLogo> {
public:
    Ref<Image> background, logo;
    float time = 0;   // seconds since the scene started
    float color = 0;  // the background's grey now

    static constexpr float kDarkSeconds = 0.25f;
    static constexpr float kLightSeconds = 1.5f;
    static constexpr float kShowSeconds = 6.0f;
    static constexpr const char* kNextScene = "MainMenu";

    void Update() override;
};

}  // namespace vex
