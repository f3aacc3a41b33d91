#pragma once
#include "platform/ComponentOf.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace vex {

// "PING: " and the round trip to the room service in milliseconds, every frame.
class ShowPing : public ComponentOf<ShowPing> {
public:
    Ref<Text> pingText;
    void Start() override;
    void Update() override;
};

}  // namespace vex
