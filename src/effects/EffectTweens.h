#pragma once

#include <cmath>

#include "platform/Color.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Mathf.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Tween.h"
#include "platform/Vector3.h"

namespace vex {

// The approach tweens of the action-card displays (grow, shrink, tint), on fixed steps.
struct EffectTweens {
    // Scale toward target; a negative threshold means none. A missing object ends at once.
    static Routine Scale(Ref<GameObject> obj, Vector3 target, float duration, float threshold) {
        if (!obj) co_return;
        co_await Tween::LocalScale(obj, target, duration, threshold);
    }

    // Two objects with one clock; the threshold is tested on `a` only.
    static Routine ScaleTogether(Ref<GameObject> a, Ref<GameObject> b, Vector3 target, float duration,
                                 float threshold) {
        float elapsed = 0;
        while (elapsed <= duration && (a || b)) {
            if (threshold >= 0 && a && Vector3::Distance(a->transform().localScale, target) <= threshold)
                elapsed = duration + 1;
            float f = Mathf::Clamp01(elapsed / duration);
            for (GameObject* g : {a.get(), b.get()})
                if (g) {
                    Vector3 s = g->transform().localScale;
                    g->transform().localScale = s + (target - s) * f;
                }
            elapsed += Engine::Current()->clock().fixedDeltaTime();
            co_await NextFixedStep();
        }
    }

    // All four channels move; the threshold compares the red channels only.
    static Routine TintRed(Ref<Image> image, vex::Color target, float duration, float threshold) {
        float elapsed = 0;
        while (elapsed <= duration && image) {
            if (std::fabs(image->color.r - target.r) <= threshold) elapsed = duration + 1;
            float f = Mathf::Clamp01(elapsed / duration);
            image->color = image->color + (target - image->color) * f;
            elapsed += Engine::Current()->clock().fixedDeltaTime();
            co_await NextFixedStep();
        }
    }
};

}  // namespace vex
