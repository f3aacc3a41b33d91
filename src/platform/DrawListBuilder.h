#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DrawItem.h"
#include "platform/Matrix4x4.h"

namespace vex {

class GameObject;

// Turns the object tree into the flat list the host paints: in hierarchy order, one item per
// visible Image and per non-empty Text of every active object whose inherited opacity is above
// 0, with the strings the items point into. Keeps its buffers between frames.
class DrawListBuilder {
public:
    void Build(const std::vector<GameObject*>& roots);
    const std::vector<DrawItem>& items() const { return items_; }
    const std::string& strings() const { return strings_; }

private:
    void Collect(GameObject* g, const Matrix4x4& parentWorld, float parentAlpha, uint32_t depth);
    void AddString(const std::string& s, uint32_t& offset, uint32_t& length);

    std::vector<DrawItem> items_;
    std::string strings_;
};

}  // namespace vex
