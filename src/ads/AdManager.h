#pragma once

#include <string>

#include "platform/AdsSdk.h"
#include "platform/ComponentOf.h"
#include "platform/EngineRef.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Text.h"

#ifndef VEX_REWARDED_AD_UNIT
#define VEX_REWARDED_AD_UNIT "vexolune-rewarded"
#endif

namespace vex {

// The advertising controller: one for the whole run (Instance, survives scene loads; a later
// scene's copy removes itself before it writes anything). It keeps one rewarded advertisement
// loaded, publishes every 0.1 s whether one can be shown ("RequestRewardAds"), shows it on request
// and, one second after an advertisement asked for from the menu closes, grants 3 energy.
class AdManager : public ComponentOf<AdManager> {
public:
    static inline EngineRef<AdManager> Instance;
    // The loaded advertisement (0: none), shared by every user of the controller.
    static inline AdsSdk::AdId rewardedAd = 0;
    // Fixed for the build: the house network answers to the same identifier (CMake setting).
    static constexpr const char* m_RewardAdIdNormal = VEX_REWARDED_AD_UNIT;
    // The menu's energy label, set by the menu while its scene lives (the controller sits below
    // the menu and cannot name it).
    static inline Ref<Text> menuTicketText;

    bool isPaused = false;
    float time = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // Make sure a rewarded advertisement is loaded or loading.
    void RequestRewardAdNormal();
    // Show the loaded rewarded advertisement if one can be shown; otherwise nothing.
    void ShowRewardAdNormal();
    void StartPause();

    Routine HandleReward();
    Routine HandlePause();

private:
    void RegisterEvents(AdsSdk::AdId ad);
    bool alive_ = false;    // false for a second copy that removed itself
    bool loading_ = false;  // a load was asked for and has not answered yet
};

}  // namespace vex
