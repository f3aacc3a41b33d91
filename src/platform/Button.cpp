/*
 * Runs click listeners only while the button can take input.
 */
#include "platform/Button.h"

namespace vex {

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

}  // namespace vex
