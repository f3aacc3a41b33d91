#include "effects/RotateObject.h"

#include <cmath>
#include <cstring>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Mathf.h"

namespace vex {

void RotateObject::Start() { myTransform = &transform(); }

namespace {
bool Same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
}  // namespace

const Quaternion& RotateObject::FactorOf(Factor& f, float degrees, Vector3 axis) {
    if (!f.known || std::memcmp(&f.degrees, &degrees, sizeof degrees) != 0) {
        f.q = Quaternion::AngleAxis(degrees, axis);
        f.degrees = degrees;
        f.known = true;
    }
    return f.q;
}

Quaternion RotateObject::Euler(Vector3 e) {
    // The same products in the same order as Quaternion::Euler, so the same bits.
    const float yx[2] = {e.y, e.x};
    if (!yxKnown_ || std::memcmp(yx, yxDegrees_, sizeof yx) != 0) {
        yx_ = FactorOf(aboutY_, e.y, {0, 1, 0}) * FactorOf(aboutX_, e.x, {1, 0, 0});
        std::memcpy(yxDegrees_, yx, sizeof yx);
        yxKnown_ = true;
    }
    return yx_ * FactorOf(aboutZ_, e.z, {0, 0, 1});
}

void RotateObject::Advance(Engine& engine) {
    Vector3& e = angles_;
    float step = speed * engine.clock().fixedDeltaTime();
    float* moved = axis == Axis::x ? &e.x : axis == Axis::y ? &e.y : &e.z;
    *moved += step;
    // Repeat360 leaves an angle it made as it is: once all three went through it, only the one
    // that moved needs it again.
    if (anglesInRange_) {
        *moved = Mathf::Repeat360(*moved);
        return;
    }
    e.x = Mathf::Repeat360(e.x);
    e.y = Mathf::Repeat360(e.y);
    e.z = Mathf::Repeat360(e.z);
    anglesInRange_ = true;
}

void RotateObject::FixedUpdate() {
    if (!myTransform) return;
    Engine& e = engine();
    // Nothing draws: only the angle moves on, so that drawing again continues the same spin. A
    // rotation set from outside meanwhile is still taken up below; a turn of the parent is only
    // seen once drawn again (no host turns the ring's holder while it does not draw).
    if (haveAngles_ && !e.drawn() && Same(myTransform->localRotation, writtenLocal_)) {
        Advance(e);
        return;
    }
    const GameObject* parent = myTransform->gameObject()->parent();
    const Quaternion parentNow = parent ? parent->transform().rotation() : Quaternion::identity();
    const bool parentSame = haveAngles_ && Same(parentNow, parentWorld_);
    if (!haveAngles_ || !parentSame || !Same(myTransform->localRotation, writtenLocal_)) {
        const Quaternion now = myTransform->rotation();
        if (!haveAngles_ || std::fabs(Quaternion::Dot(now, written_)) < 0.999999f) {
            angles_ = myTransform->eulerAngles();
            anglesInRange_ = false;
            haveAngles_ = true;
        }
    }
    Advance(e);
    // As Transform::SetEulerAngles, with the parent's inverse kept while the parent stays.
    const Quaternion world = Euler(angles_);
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
