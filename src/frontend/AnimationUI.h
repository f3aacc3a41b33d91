#pragma once

#include <array>

#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Routine.h"

namespace vex {

// The press pulse of the menu buttons: a pressed button grows to 1.1 times its resting scale in
// 0.15 s and settles back in 0.3 s, easing out (each fixed step closes a growing part of the gap).
// A second press restarts the pulse from the scale it has then, so a button never stays enlarged.
// Each button that is set and has a Button is wired to its own pulse when the component starts.
class AnimationUI : public ComponentOf<AnimationUI> {
public:
    Ref<GameObject> startButton, levelModeButton, customButton, pvpButton, privateButton, settingButton, moreGameButton,
        bombButton, magicButton, numberOfPlayerButton1, numberOfPlayerButton2, numberOfPlayerButton3;
    float firstScaleStartButton = 0, firstScaleLevelModeButton = 0, firstScaleCustomButton = 0, firstScalePVPButton = 0,
          firstScalePrivateButton = 0, firstScaleSettingButton = 0, firstScaleMoreGameButton = 0,
          firstScaleBombButton = 0, firstScaleMagicButton = 0, firstScaleNumberOfPlayerButton1 = 0,
          firstScaleNumberOfPlayerButton2 = 0, firstScaleNumberOfPlayerButton3 = 0;
    RoutineHandle c1, c2, c3, c4, c5, c6, c8, c9, c10, c11, c12, c13;

    static constexpr float kGrowth = 1.1f;
    static constexpr float kGrowSeconds = 0.15f;
    static constexpr float kShrinkSeconds = 0.3f;
    static constexpr float kThreshold = 0.001f;

    void Start() override;

    void AnimationStartButton();
    void AnimationLevelModeButton();
    void AnimationCustomButton();
    void AnimationPVPButton();
    void AnimationPrivateButton();
    void AnimationSettingButton();
    void AnimationMoreGameButton();
    void AnimationBombButton();
    void AnimationMagicButton();
    void AnimationNumberOfPlayerButton1();
    void AnimationNumberOfPlayerButton2();
    void AnimationNumberOfPlayerButton3();

    // One pulse of a button from its scale now: growth towards rest × 1.1, then back to rest.
    static Routine HandlePulse(Ref<GameObject> button, float rest);

private:
    struct Slot {
        Ref<GameObject> AnimationUI::*button;
        float AnimationUI::*rest;
        RoutineHandle AnimationUI::*handle;
    };
    static const std::array<Slot, 12> kSlots;
    void Pulse(const Slot& slot);
};

}  // namespace vex
