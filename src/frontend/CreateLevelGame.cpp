#include "frontend/CreateLevelGame.h"

#include <vector>

#include "platform/GameObject.h"
#include "platform/MeshFilter.h"

namespace vex {

void CreateLevelGame::Start() {
    const std::vector<GameObject*> children = gameObject()->children();
    for (GameObject* child : children) {
        // The engine draws meshes through their filter: it has no separate renderer to remove.
        for (MeshFilter* mesh : child->GetComponents<MeshFilter>()) Destroy(mesh);
        const std::vector<GameObject*> grandchildren = child->children();
        for (GameObject* grandchild : grandchildren) Destroy(grandchild);
    }
}

}  // namespace vex
