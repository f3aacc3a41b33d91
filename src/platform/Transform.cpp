/*
 * Derives world placement on demand by walking up the parents; only local values are stored, so
 * moving a parent needs no update of its children.
 */
#include "platform/Transform.h"

#include "platform/GameObject.h"

namespace vex {

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 m = localMatrix();
    // Parents multiply on the left, so a point passes through the innermost transform first.
    for (GameObject* p = owner_->parent(); p; p = p->parent()) m = p->transform().localMatrix() * m;
    return m;
}

Vector3 Transform::position() const { return localToWorldMatrix().translation(); }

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
