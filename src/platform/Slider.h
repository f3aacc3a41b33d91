#pragma once
#include "platform/ComponentOf.h"
#include "platform/Event.h"
#include "platform/Ref.h"

namespace vex {

class Image;

// A horizontal value control. A press or drag over its rectangle sets the value by position.
// The fill image (child "Fill" if not set) shows the value through its fillAmount.
class Slider : public ComponentOf<Slider> {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    Event<float> onValueChanged;
    Ref<Image> fill;

    float value() const { return value_; }
    // Clamps (and rounds with wholeNumbers); listeners run only when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    // Pointer at the local x of the slider's rectangle (engine side).
    void PointerAt(float localX);

    void Awake() override;

private:
    float Constrain(float v) const;
    void ShowFill();
    float value_ = 0.0f;
};

}  // namespace vex
