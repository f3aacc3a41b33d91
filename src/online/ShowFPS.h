#pragma once
#include "platform/ComponentOf.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace vex {

// "FPS: " and a smoothed frame rate, every frame.
class ShowFPS : public ComponentOf<ShowFPS> {
public:
    Ref<Text> fpsText;
    float deltaTime = 0;
    void Update() override;
};

}  // namespace vex
