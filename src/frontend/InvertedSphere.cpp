/*
 * Awake settles which MeshFilter to use, then Invert edits its mesh in place; with none found,
 * nothing happens.
 */
#include "frontend/InvertedSphere.h"

#include <algorithm>

#include "platform/GameObject.h"

namespace vex {

void InvertedSphere::Awake() {
    if (!meshCollider) meshCollider = GetComponent<MeshFilter>();
    if (meshCollider) Invert(meshCollider->mesh);
}

void InvertedSphere::Invert(Mesh& mesh) {
    // (0, 1, 2, 3, 4, 5) becomes (5, 4, 3, 2, 1, 0), so each triangle's winding flips.
    std::reverse(mesh.triangles.begin(), mesh.triangles.end());
    for (Vector3& n : mesh.normals) n = n * -1.0f;
}

}  // namespace vex
