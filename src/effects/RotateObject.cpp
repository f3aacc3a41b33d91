#include "effects/RotateObject.h"

#include "platform/Engine.h"

namespace vex {

void RotateObject::Start() { myTransform = &transform(); }

void RotateObject::FixedUpdate() {
    if (!myTransform) return;
    Vector3 e = myTransform->eulerAngles();
    float step = speed * engine().clock().fixedDeltaTime();
    switch (axis) {
        case Axis::x: e.x += step; break;
        case Axis::y: e.y += step; break;
        case Axis::z: e.z += step; break;
    }
    myTransform->SetEulerAngles(e);
}

}  // namespace vex
