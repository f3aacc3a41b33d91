#pragma once

#include "platform/ComponentOf.h"

namespace vex {

// The settings controller. For now it does what every scene needs when it starts: write the
// first-run defaults of the audio and graphics settings and apply the stored volumes. The
// controls of the settings panel come with the panel itself.
class Setting : public ComponentOf<Setting> {
public:
    bool isForSettingPanel = false;

    void Start() override;
};

}  // namespace vex
