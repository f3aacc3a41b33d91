#pragma once

#include "platform/ComponentOf.h"
#include "platform/Quaternion.h"
#include "platform/Transform.h"
#include "platform/Vector3.h"

namespace vex {

// Spins its object about one axis at a steady speed (degrees per second of game time). In an
// engine that is not drawn only its angle moves on.
class RotateObject : public ComponentOf<RotateObject> {
public:
    enum class Axis { x = 0, y = 1, z = 2 };

    Transform* myTransform = nullptr;
    Axis axis = Axis::y;
    float speed = 100;

    void Start() override;
    void FixedUpdate() override;

private:
    // The world angles last written, kept so that a steady spin needs no angle read-back; an
    // outside change of the rotation is picked up again. This runs every fixed step, so the
    // parent's world rotation is walked once per step: while it and the local rotation written
    // stay as they were, the world rotation is the one written.
    Vector3 angles_;
    Quaternion written_;
    Quaternion writtenLocal_;
    Quaternion parentWorld_;
    Quaternion parentInverse_;
    bool haveAngles_ = false;
    bool anglesInRange_ = false;
    // Quaternion::Euler's factors, (about y * about x) * about z, kept while their angles stay:
    // a spin about one axis changes one factor per step.
    struct Factor {
        float degrees = 0;
        Quaternion q;
        bool known = false;
    };
    void Advance(Engine& engine);
    Quaternion Euler(Vector3 e);
    static const Quaternion& FactorOf(Factor& f, float degrees, Vector3 axis);
    Factor aboutX_, aboutY_, aboutZ_;
    Quaternion yx_;
    float yxDegrees_[2] = {0, 0};
    bool yxKnown_ = false;
};

}  // namespace vex
