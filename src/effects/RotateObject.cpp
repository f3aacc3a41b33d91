#include "effects/RotateObject.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Mathf.h"

namespace vex {

void RotateObject::Start() { myTransform = &transform(); }

namespace {
bool Same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
}  // namespace

void RotateObject::FixedUpdate() {
    if (!myTransform) return;
    const GameObject* parent = myTransform->gameObject()->parent();
    const Quaternion parentNow = parent ? parent->transform().rotation() : Quaternion::identity();
    const bool parentSame = haveAngles_ && Same(parentNow, parentWorld_);
    if (!haveAngles_ || !parentSame || !Same(myTransform->localRotation, writtenLocal_)) {
        const Quaternion now = myTransform->rotation();
        if (!haveAngles_ || std::fabs(Quaternion::Dot(now, written_)) < 0.999999f) {
            angles_ = myTransform->eulerAngles();
            haveAngles_ = true;
        }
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
    // As Transform::SetEulerAngles, with the parent's inverse kept while the parent stays.
    const Quaternion world = Quaternion::Euler(e);
    if (parent) {
        if (!parentSame) parentInverse_ = Quaternion::Inverse(parentNow);
        myTransform->localRotation = (parentInverse_ * world).normalized();
    } else {
        myTransform->localRotation = world;
    }
    parentWorld_ = parentNow;
    writtenLocal_ = myTransform->localRotation;
    written_ = parent ? parentNow * writtenLocal_ : writtenLocal_;
}

}  // namespace vex
