#pragma once
#include "platform/ComponentOf.h"

namespace vex {

// Opacity of a panel and everything under it (groups multiply), and whether the panel's
// controls take input.
class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    float alpha = 1.0f;
    bool interactable = true;    // false: controls below are seen but do not react
    bool blocksRaycasts = true;  // false: presses pass through the whole panel
};

}  // namespace vex
