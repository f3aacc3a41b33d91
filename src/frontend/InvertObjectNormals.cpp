/*
 * Awake passes the mesh of SferaPanoramica to Invert, which edits it in place; without that object
 * or its MeshFilter nothing happens.
 */
#include "frontend/InvertObjectNormals.h"

#include <utility>

#include "platform/MeshFilter.h"

namespace vex {

void InvertObjectNormals::Awake() {
    if (!SferaPanoramica) return;
    if (MeshFilter* filter = SferaPanoramica->GetComponent<MeshFilter>()) Invert(filter->mesh);
}

void InvertObjectNormals::Invert(Mesh& mesh) {
    for (Vector3& n : mesh.normals) n = n * -1.0f;
    // Indices (0, 1, 2) become (2, 1, 0), which flips the winding; an incomplete last triple stays
    // as it is.
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) std::swap(mesh.triangles[i], mesh.triangles[i + 2]);
}

}  // namespace vex
