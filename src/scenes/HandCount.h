#pragma once

#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace vex {

// The number of cards in the hand at one screen position, shown on a small badge over that hand
// (opponents' cards are small and overlap; the player should not have to count them). Hidden while
// no seat sits there or its hand is empty.
class HandCount : public ComponentOf<HandCount> {
public:
    int screenPosition = 1;
    Ref<GameObject> badge;
    Ref<Text> label;

    void Update() override;

private:
    int shown_ = -1;
    int seat_ = -1;  // the seat last found at this position
};

}  // namespace vex
