#pragma once

#include <functional>

#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Routine.h"

namespace vex {

// A pillar whose height moves between 1 and 8 units: back and forth while isMove is set, or to a
// new random height (more than 1 away from the last) over 0.7 s along `curve` when asked.
class Dummy : public ComponentOf<Dummy> {
public:
    enum class TypeMove { MoveUp = 0, MoveDown = 1 };

    static inline Ref<Dummy> Instance;
    bool isEnableMove = false;
    float length = 1;
    Ref<GameObject> pillar;
    bool isMove = false;
    float speedMove = 1;
    TypeMove typeMove = TypeMove::MoveUp;
    bool isSetNewLength = false;
    float beforeLength = 1;
    // Fraction of the way (0 to 1) at a fraction of the time; straight by default.
    std::function<float(float)> curve = [](float t) { return t; };
    bool isDisableMove = false;
    RoutineHandle c;

    static constexpr float kMin = 1, kMax = 8, kChangeSeconds = 0.7f;

    void Start() override;
    void FixedUpdate() override;
    void ApplyLength();

    Routine HandleChangeLength(float from, float to);
};

}  // namespace vex
