/*
 * Constrains each value set, mirrors it in the fill image and reports changes. Pointer input goes
 * through SetValue, so it notifies listeners like a direct set.
 */
#include "platform/Slider.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Mathf.h"

namespace vex {

float Slider::Constrain(float v) const {
    // Sorted first, so reversed limits still clamp.
    float lo = Mathf::Min(minValue, maxValue), hi = Mathf::Max(minValue, maxValue);
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValue(float v) {
    v = Constrain(v);
    // The fill is refreshed even without a change, as the public limits may have moved.
    if (v == value_) {
        ShowFill();
        return;
    }
    value_ = v;
    ShowFill();
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Constrain(v);
    ShowFill();
}

float Slider::normalizedValue() const {
    float span = maxValue - minValue;
    return span == 0 ? 0.0f : Mathf::Clamp01((value_ - minValue) / span);
}

void Slider::PointerAt(float localX) {
    if (!interactable) return;
    float w = gameObject()->transform().sizeDelta.x;
    // Local x is measured from the centre: at width 200, x = 50 gives 0.75.
    float t = w > 0 ? Mathf::Clamp01(localX / w + 0.5f) : 0.0f;
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::Awake() {
    if (!fill)
        if (GameObject* f = gameObject()->Find("Fill")) fill = f->GetComponent<Image>();
    ShowFill();
}

void Slider::ShowFill() {
    if (fill) fill->fillAmount = normalizedValue();
}

}  // namespace vex
