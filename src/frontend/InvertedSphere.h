#pragma once

#include "platform/ComponentOf.h"
#include "platform/MeshFilter.h"
#include "platform/Ref.h"

namespace vex {

// Turns a sphere inside out so it is seen from within, when created: the triangle index list in
// reverse order as a whole, every normal negated. The mesh is that of meshCollider, else its own.
class InvertedSphere : public ComponentOf<InvertedSphere> {
public:
    Ref<MeshFilter> meshCollider;

    void Awake() override;
    static void Invert(Mesh& mesh);
};

}  // namespace vex
