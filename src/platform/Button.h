#pragma once
#include "platform/ComponentOf.h"
#include "platform/Event.h"

namespace vex {

// A pressable control over the object's rectangle. The host's pointer reaches it through the
// engine's hit test; Press() is the direct form (tests, keyboard).
class Button : public ComponentOf<Button> {
public:
    bool interactable = true;
    Event<> onClick;

    // Runs the click listeners if the button is interactable, active and enabled. Returns
    // whether it did.
    bool Press();
    // Widget-kit buttons redraw their look after a change of interactable; plain ones have
    // nothing to redraw. Counts redraws so tests can see them.
    void Refresh() { ++refreshCount; }
    int refreshCount = 0;
};

}  // namespace vex
