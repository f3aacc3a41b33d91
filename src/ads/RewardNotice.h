#pragma once

#include <string>

#include "platform/ComponentOf.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace vex {

// The panel that tells what a rewarded advertisement granted. The scene keeps it inactive; the
// menu activates it once so that it registers as the one instance, and it hides itself at once.
class RewardNotice : public ComponentOf<RewardNotice> {
public:
    static inline Ref<RewardNotice> Instance;

    Ref<Text> label;

    void Awake() override;
    // The label reads the name as it is: quote marks would show on screen.
    void SetName(const std::string& name);
    // Shows the panel, faded in when it has a "Fade-in" state.
    void Show();
};

}  // namespace vex
