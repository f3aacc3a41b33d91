#pragma once
#include <string>

#include "platform/Color.h"
#include "platform/ComponentOf.h"
#include "platform/TextAlignment.h"

namespace vex {

// A text label inside the object's rectangle.
class Text : public ComponentOf<Text> {
public:
    std::string text;
    float fontSize = 36;
    Color color = Color::white();
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool bold = false;
    // Labels do not catch presses unless asked (a label on a button lets the press through to it).
    bool raycastTarget = false;
};

}  // namespace vex
