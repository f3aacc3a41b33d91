/*
 * Advances world position and rotation by one fixed time step.
 */
#include "platform/Rigidbody.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace vex {

void Rigidbody::FixedUpdate() {
    if (isKinematic) return;
    float dt = engine().clock().fixedDeltaTime();
    Transform& t = gameObject()->transform();
    if (velocity != Vector3::zero()) t.SetPosition(t.position() + velocity * dt);
    // Multiplying on the left turns the body about world axes, not its own.
    if (angularVelocity != Vector3::zero()) t.SetRotation(Quaternion::Euler(angularVelocity * dt) * t.rotation());
}

}  // namespace vex
