#pragma once

#include "platform/ComponentOf.h"
#include "platform/Transform.h"

namespace vex {

// Spins its object about one axis at a steady speed (degrees per second of game time).
class RotateObject : public ComponentOf<RotateObject> {
public:
    enum class Axis { x = 0, y = 1, z = 2 };

    Transform* myTransform = nullptr;
    Axis axis = Axis::y;
    float speed = 100;

    void Start() override;
    void FixedUpdate() override;
};

}  // namespace vex
