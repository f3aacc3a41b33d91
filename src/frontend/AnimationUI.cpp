/*
 * Drives a scale pulse for a fixed table of menu buttons, each entry tying together a button, its
 * resting scale and the handle of its running pulse. Start records the resting scales and hooks up
 * the clicks; a click or one of the named methods then reaches Pulse, which replaces the running
 * routine with a new HandlePulse. Start has to run first, because until then the resting scales
 * are 0 and a pulse would shrink its button to nothing.
 */
#include "frontend/AnimationUI.h"

#include "platform/Button.h"
#include "platform/Mathf.h"
#include "platform/Time.h"
#include "platform/Transform.h"

namespace vex {

// The buttons in the order of their handles (c7 is not used).
const std::array<AnimationUI::Slot, 12> AnimationUI::kSlots = {{
    {&AnimationUI::startButton, &AnimationUI::firstScaleStartButton, &AnimationUI::c1},
    {&AnimationUI::levelModeButton, &AnimationUI::firstScaleLevelModeButton, &AnimationUI::c2},
    {&AnimationUI::customButton, &AnimationUI::firstScaleCustomButton, &AnimationUI::c3},
    {&AnimationUI::pvpButton, &AnimationUI::firstScalePVPButton, &AnimationUI::c4},
    {&AnimationUI::privateButton, &AnimationUI::firstScalePrivateButton, &AnimationUI::c5},
    {&AnimationUI::settingButton, &AnimationUI::firstScaleSettingButton, &AnimationUI::c6},
    {&AnimationUI::moreGameButton, &AnimationUI::firstScaleMoreGameButton, &AnimationUI::c8},
    {&AnimationUI::bombButton, &AnimationUI::firstScaleBombButton, &AnimationUI::c9},
    {&AnimationUI::magicButton, &AnimationUI::firstScaleMagicButton, &AnimationUI::c10},
    {&AnimationUI::numberOfPlayerButton1, &AnimationUI::firstScaleNumberOfPlayerButton1, &AnimationUI::c11},
    {&AnimationUI::numberOfPlayerButton2, &AnimationUI::firstScaleNumberOfPlayerButton2, &AnimationUI::c12},
    {&AnimationUI::numberOfPlayerButton3, &AnimationUI::firstScaleNumberOfPlayerButton3, &AnimationUI::c13},
}};

void AnimationUI::Start() {
    Ref<AnimationUI> self = this;
    for (const Slot& slot : kSlots) {
        GameObject* button = (this->*slot.button).get();
        if (!button) continue;
        // Only x is kept as the resting scale, and the pulse writes it to all three axes, so a
        // button is expected to be scaled evenly.
        this->*slot.rest = button->transform().localScale.x;
        if (Button* b = button->GetComponent<Button>()) {
            // The pointer stays valid because kSlots is static, while self is tested at click time
            // in case the component has gone by then.
            const Slot* s = &slot;
            b->onClick.AddListener([self, s] {
                if (self) self->Pulse(*s);
            });
        }
    }
}

void AnimationUI::Pulse(const Slot& slot) {
    RoutineHandle& handle = this->*slot.handle;
    // The old pulse must stop before a new one starts, or both would write the same scale at each
    // step.
    StopRoutine(handle);
    Ref<GameObject> button = this->*slot.button;
    if (!button) return;
    handle = StartRoutine(HandlePulse(button, this->*slot.rest));
}

Routine AnimationUI::HandlePulse(Ref<GameObject> button, float rest) {
    const float targets[2] = {rest * kGrowth, rest};
    const float durations[2] = {kGrowSeconds, kShrinkSeconds};
    for (int phase = 0; phase < 2; ++phase) {
        const float target = targets[phase], duration = durations[phase];
        float t = 0;
        while (t <= duration) {
            // Tested after every wait, since the button may be destroyed between two steps.
            if (!button) co_return;
            Vector3& scale = button->transform().localScale;
            // Within the threshold, t jumps past the duration, so the blend factor clamps to 1:
            // the scale lands exactly on the target and the phase ends after this step. Otherwise
            // the factor is t / duration, so with a 0.02 s step the growth phase blends by 0, then
            // about 0.13, then 0.27 of the gap that is left.
            if (Mathf::Abs(scale.x - target) <= kThreshold) t = duration + 1;
            scale = Vector3::LerpUnclamped(scale, {target, target, target}, Mathf::Clamp01(t / duration));
            t += Time::fixedDeltaTime();
            co_await NextFixedStep();
        }
    }
}

// These methods pick their entry by position, so reordering kSlots means changing the indices here
// too.
void AnimationUI::AnimationStartButton() { Pulse(kSlots[0]); }
void AnimationUI::AnimationLevelModeButton() { Pulse(kSlots[1]); }
void AnimationUI::AnimationCustomButton() { Pulse(kSlots[2]); }
void AnimationUI::AnimationPVPButton() { Pulse(kSlots[3]); }
void AnimationUI::AnimationPrivateButton() { Pulse(kSlots[4]); }
void AnimationUI::AnimationSettingButton() { Pulse(kSlots[5]); }
void AnimationUI::AnimationMoreGameButton() { Pulse(kSlots[6]); }
void AnimationUI::AnimationBombButton() { Pulse(kSlots[7]); }
void AnimationUI::AnimationMagicButton() { Pulse(kSlots[8]); }
void AnimationUI::AnimationNumberOfPlayerButton1() { Pulse(kSlots[9]); }
void AnimationUI::AnimationNumberOfPlayerButton2() { Pulse(kSlots[10]); }
void AnimationUI::AnimationNumberOfPlayerButton3() { Pulse(kSlots[11]); }

}  // namespace vex
