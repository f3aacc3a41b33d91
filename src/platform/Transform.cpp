#include "platform/Transform.h"

#include "platform/GameObject.h"

namespace vex {

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 m = localMatrix();
    // Parents multiply on the left, so a point passes through the innermost transform first.
    for (GameObject* p = owner_->parent(); p; p = p->parent()) m = p->transform().localMatrix() * m;
    return m;
}

// The translation column of localToWorldMatrix(), by the very same sums: each parent's matrix
// carries the point up, so the object's own rotation and the rest of the products are not needed.
Vector3 Transform::position() const {
    Vector3 t = localPosition;
    for (GameObject* p = owner_->parent(); p; p = p->parent()) t = p->transform().localMatrix().MultiplyPoint(t);
    return t;
}

void Transform::SetPosition(Vector3 world) {
    GameObject* p = owner_->parent();
    localPosition = p ? p->transform().worldToLocalMatrix().MultiplyPoint(world) : world;
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation;
    for (GameObject* p = owner_->parent(); p; p = p->parent()) q = p->transform().localRotation * q;
    return q;
}

void Transform::SetRotation(Quaternion world) {
    GameObject* p = owner_->parent();
    // Cancels the parent's world rotation, then normalizes so rounding errors do not build up.
    localRotation = p ? (Quaternion::Inverse(p->transform().rotation()) * world).normalized() : world;
}

// Multiplies scales per axis and ignores rotation, so it is only approximate for a rotated child
// under a non-uniformly scaled parent.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale;
    for (GameObject* p = owner_->parent(); p; p = p->parent()) s = Vector3::Scale(p->transform().localScale, s);
    return s;
}

}  // namespace vex
