#pragma once

#include "platform/ComponentOf.h"
#include "platform/Routine.h"

namespace vex {

// The generic closing component of every panel: ClosePanel is bound to the panel's close
// controls. Closing a panel that paused the game (time scale 0) restores the time scale first,
// so that the closing animation can run and the panel hides.
class UIPanel : public ComponentOf<UIPanel> {
public:
    bool isNormalTimeScale = true;

    void ClosePanel();

    Routine HandleReturnTimeScale();
    Routine HandleClosePanel();

    // Game seconds between the start of "Fade-out" and hiding the panel.
    static constexpr float kCloseSeconds = 0.5f;
};

}  // namespace vex
