/*
 * Drives a pillar's height in fixed steps. FixedUpdate either runs the up-and-down motion or
 * starts HandleChangeLength, which holds that motion off through isDisableMove until it ends. Both
 * write length and call ApplyLength.
 */
#include "frontend/Dummy.h"

#include "platform/Mathf.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Transform.h"

namespace vex {

void Dummy::Start() {
    Instance = this;
    length = static_cast<float>(Random::Range(1, 9));
    ApplyLength();
    beforeLength = length;
}

void Dummy::ApplyLength() {
    // The height sets both scale and position: length 1 gives y 1, length 8 gives 1 + 7.5 * 0.875
    // = 7.5625.
    if (pillar) pillar->transform().localScale = {1, length, 1};
    transform().SetPosition({-7.06f, 1 + 7.5f * Mathf::Clamp01((length - 1) * 0.125f), -6.53f});
}

void Dummy::FixedUpdate() {
    if (isEnableMove && isMove && !isDisableMove) {
        length += (typeMove == TypeMove::MoveUp ? 1 : -1) * speedMove * Time::fixedDeltaTime();
        // The limits turn the direction without clamping, so length can pass them by up to a step.
        if (length >= kMax) typeMove = TypeMove::MoveDown;
        if (length <= kMin) typeMove = TypeMove::MoveUp;
        ApplyLength();
    }
    if (isSetNewLength) {
        isDisableMove = true;
        // Always ends: from any height from 1 to 8 some whole height lies more than 1 away.
        int next = 0;
        // From 4, the heights 3, 4 and 5 are drawn again.
        do next = Random::Range(1, 9);
        while (Mathf::Abs(static_cast<float>(next) - beforeLength) <= 1);
        // Two running changes would both write length.
        StopRoutine(c);
        c = StartRoutine(HandleChangeLength(beforeLength, static_cast<float>(next)));
        isSetNewLength = false;
    }
}

Routine Dummy::HandleChangeLength(float from, float to) {
    float t = 0;
    while (t < kChangeSeconds) {
        length = Mathf::LerpUnclamped(from, to, Mathf::Clamp01(curve ? curve(t / kChangeSeconds) : t / kChangeSeconds));
        ApplyLength();
        t += Time::fixedDeltaTime();
        co_await NextFixedStep();
    }
    // The loop stops short of the full time, so the exact target is set here.
    length = to;
    ApplyLength();
    beforeLength = to;
    isDisableMove = false;
}

}  // namespace vex
