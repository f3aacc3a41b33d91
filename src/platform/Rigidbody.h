#pragma once
#include "platform/ComponentOf.h"
#include "platform/Vector3.h"

namespace vex {

// Velocities of a moving body. The engine integrates them into the object's position and
// rotation once per fixed step unless the body is kinematic.
class Rigidbody : public ComponentOf<Rigidbody> {
public:
    Vector3 velocity;
    Vector3 angularVelocity;  // degrees per second about x, y, z
    bool isKinematic = false;

    void FixedUpdate() override;
};

}  // namespace vex
