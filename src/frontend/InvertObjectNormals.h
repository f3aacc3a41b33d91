#pragma once

#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Mesh.h"
#include "platform/Ref.h"

namespace vex {

// Turns the panorama sphere inside out when created: every normal negated, and in every
// triangle the first and third index swapped.
class InvertObjectNormals : public ComponentOf<InvertObjectNormals> {
public:
    Ref<GameObject> SferaPanoramica;

    void Awake() override;
    static void Invert(Mesh& mesh);
};

}  // namespace vex
