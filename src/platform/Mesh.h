#pragma once
#include <vector>

#include "platform/Vector3.h"

namespace vex {

// Vertex data of a 3D shape: positions, normals, triangle index list (three per triangle).
struct Mesh {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<int> triangles;
};

}  // namespace vex
