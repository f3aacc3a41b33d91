#pragma once
#include <cstdint>
#include <vector>

#include "platform/Matrix4x4.h"
#include "platform/Vector2.h"

namespace vex {

class Component;
class GameObject;

// Finds what a press at a world point reaches: the topmost raycast target under it (later
// siblings on top; a CanvasGroup that does not block raycasts lets presses through), and the
// control (Button, Slider, InputField) on it or its nearest parent. Keeps its buffer between
// calls, so a hit test allocates nothing once warmed up.
class HitTester {
public:
    struct Hit {
        Component* control = nullptr;  // null: nothing there, or the control is not interactable
        Vector2 local;                 // the point in the control object's local space
    };
    Hit At(const std::vector<GameObject*>& roots, Vector2 world);
    // For many queries against one state of the scene (a check probing every card each frame):
    // Gather walks the scene once, Test answers a world point from what it collected. Gather
    // again after the scene changes.
    void Gather(const std::vector<GameObject*>& roots);
    Hit Test(Vector2 world) const;
    // Where the view ray through a world point meets an object's own plane (its local z = 0),
    // in its local space. The stage is seen straight on, so the ray runs along z: a turned
    // object is met where it is drawn, narrowed. False when the plane is parallel to the ray.
    static bool OntoPlane(const Matrix4x4& world, Vector2 point, Vector2& local);
    // Hit tests run so far (for tests and benchmarks).
    uint64_t count() const { return count_; }

private:
    struct Candidate {
        GameObject* object;
        Matrix4x4 world;
        bool interactable;
    };
    void Collect(GameObject* g, const Matrix4x4& parentWorld, bool interactable);
    std::vector<Candidate> candidates_;
    uint64_t count_ = 0;
};

}  // namespace vex
