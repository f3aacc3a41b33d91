#pragma once

#include "platform/ComponentOf.h"
#include "platform/EngineRef.h"
#include "platform/Ref.h"

namespace vex {

// The advertising controller: one for the whole run (Instance, survives scene loads; a later
// scene's copy removes itself). For now it only answers the requests of the other parts; the
// rewarded advertisements themselves are not wired to the SDK yet, so nothing is shown.
class AdManager : public ComponentOf<AdManager> {
public:
    static inline EngineRef<AdManager> Instance;

    void Awake() override;

    // Make sure a rewarded advertisement is loaded or loading.
    void RequestRewardAdNormal();
    // Show the loaded rewarded advertisement if one can be shown; otherwise nothing.
    void ShowRewardAdNormal();

    int requestCount = 0;
    int showRequestCount = 0;
};

}  // namespace vex
