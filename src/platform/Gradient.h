#pragma once
#include "platform/Color.h"
#include "platform/ComponentOf.h"

namespace vex {

// Two-colour gradient over the object's image (multiplied over its colour).
class Gradient : public ComponentOf<Gradient> {
public:
    Color colorTop = Color::white();     // left when horizontal
    Color colorBottom = Color::white();  // right when horizontal
    bool horizontal = false;
};

}  // namespace vex
