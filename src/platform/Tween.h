#pragma once
#include <cmath>
#include <functional>

#include "platform/CanvasGroup.h"
#include "platform/Color.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Mathf.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Vector2.h"
#include "platform/Vector3.h"

namespace vex {

// The approach tween of the card and panel motions. With elapsed = 0, while elapsed <= D, once
// per fixed step: if a threshold e >= 0 is given and |value - target| <= e, elapsed = D + 1;
// value += (target - value) * clamp01(elapsed / D); elapsed += fixed step; wait for the next
// fixed step. The first step leaves the value unchanged; once the threshold is met the next
// step lands exactly on the target.
//
//   co_await Tween::LocalScale(sign, {0.01f, -0.01f, 0.01f}, 1.25f, 0.01f);
//   cFade = StartRoutine(Tween::Alpha(group, 0.0f, 0.5f));
//
// The Ref forms end at once when their target is destroyed.
struct Tween {
    static float Distance(float a, float b) { return std::fabs(a - b); }
    static float Distance(Vector2 a, Vector2 b) { return Vector2::Distance(a, b); }
    static float Distance(Vector3 a, Vector3 b) { return Vector3::Distance(a, b); }
    static float Distance(Color a, Color b) { return Color::Distance(a, b); }

    // One step of the tween on a value; returns the new elapsed time.
    template <class T>
    static float Step(T& value, const T& target, float elapsed, float duration, float threshold, float fixedStep) {
        if (threshold >= 0 && Distance(value, target) <= threshold) elapsed = duration + 1;
        float f = duration > 0 ? Mathf::Clamp01(elapsed / duration) : 1.0f;
        value = value + (target - value) * f;
        return elapsed + fixedStep;
    }

    // The general form over a getter and a setter (they are called once per step).
    template <class T>
    static Routine Approach(std::function<T()> get, std::function<void(const T&)> set, T target, float duration,
                            float threshold = -1.0f) {
        float elapsed = 0;
        while (elapsed <= duration) {
            T v = get();
            elapsed = Step(v, target, elapsed, duration, threshold, Engine::Current()->clock().fixedDeltaTime());
            set(v);
            co_await NextFixedStep();
        }
    }

    // The Ref forms share one loop: read the property, step it, write it back, until the tween
    // ends or its target is destroyed.
    template <class O, class T, class Get, class Set>
    static Routine OnRef(Ref<O> obj, T target, float duration, float threshold, Get get, Set set) {
        float elapsed = 0;
        while (elapsed <= duration && obj) {
            T v = get(*obj);
            elapsed = Step(v, target, elapsed, duration, threshold, obj->engine().clock().fixedDeltaTime());
            set(*obj, v);
            co_await NextFixedStep();
        }
    }

    static Routine LocalScale(Ref<GameObject> obj, Vector3 target, float duration, float threshold = -1.0f) {
        return OnRef(
            obj, target, duration, threshold, [](GameObject& o) { return o.transform().localScale; },
            [](GameObject& o, const Vector3& v) { o.transform().localScale = v; });
    }
    static Routine LocalPosition(Ref<GameObject> obj, Vector3 target, float duration, float threshold = -1.0f) {
        return OnRef(
            obj, target, duration, threshold, [](GameObject& o) { return o.transform().localPosition; },
            [](GameObject& o, const Vector3& v) { o.transform().localPosition = v; });
    }
    static Routine AnchoredPosition(Ref<GameObject> obj, Vector2 target, float duration, float threshold = -1.0f) {
        return OnRef(
            obj, target, duration, threshold, [](GameObject& o) { return o.transform().anchoredPosition(); },
            [](GameObject& o, const Vector2& v) { o.transform().SetAnchoredPosition(v); });
    }
    static Routine Alpha(Ref<CanvasGroup> group, float target, float duration, float threshold = -1.0f) {
        return OnRef(
            group, target, duration, threshold, [](CanvasGroup& g) { return g.alpha; },
            [](CanvasGroup& g, const float& v) { g.alpha = v; });
    }
    static Routine ImageColor(Ref<Image> image, Color target, float duration, float threshold = -1.0f) {
        return OnRef(
            image, target, duration, threshold, [](Image& i) { return i.color; },
            [](Image& i, const Color& v) { i.color = v; });
    }
};

}  // namespace vex
