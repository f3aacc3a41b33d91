#pragma once
#include <string>

#include "platform/Color.h"
#include "platform/ComponentOf.h"

namespace vex {

// A filled rectangle of the object's size: a sprite or shape name the host knows how to paint
// (empty = plain rectangle), tinted by color. A raycast target catches pointer presses (it
// blocks what lies below it even at alpha 0).
class Image : public ComponentOf<Image> {
public:
    Color color = Color::white();
    std::string sprite;
    bool raycastTarget = true;
    float fillAmount = 1.0f;  // share drawn from the left, 0..1
};

}  // namespace vex
