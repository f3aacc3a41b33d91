/*
 * Each fixed step adds speed times the step length to one kept Euler angle and writes all three
 * back through the transform that Start stored.
 */
#include "effects/RotateObject.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/Mathf.h"

namespace vex {

void RotateObject::Start() { myTransform = &transform(); }

void RotateObject::FixedUpdate() {
    if (!myTransform) return;
    Quaternion now = myTransform->rotation();
    // A quaternion and its negative are the same rotation, hence the absolute value; a smaller
    // result means the rotation was changed elsewhere.
    if (!haveAngles_ || std::fabs(Quaternion::Dot(now, written_)) < 0.999999f) {
        angles_ = myTransform->eulerAngles();
        haveAngles_ = true;
    }
    Vector3& e = angles_;
    float step = speed * engine().clock().fixedDeltaTime();
    switch (axis) {
        case Axis::x: e.x += step; break;
        case Axis::y: e.y += step; break;
        case Axis::z: e.z += step; break;
    }
    e.x = Mathf::Repeat360(e.x);
    e.y = Mathf::Repeat360(e.y);
    e.z = Mathf::Repeat360(e.z);
    myTransform->SetEulerAngles(e);
    written_ = myTransform->rotation();
}

}  // namespace vex
