#pragma once
#include "platform/ComponentOf.h"
#include "platform/Mesh.h"

namespace vex {

// Holds the mesh of a 3D object (the host may draw it; the 2D draw list does not).
class MeshFilter : public ComponentOf<MeshFilter> {
public:
    Mesh mesh;
};

}  // namespace vex
