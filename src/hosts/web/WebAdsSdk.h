#pragma once
#include "platform/AdsSdk.h"

namespace vex {

class Engine;

// The browser has no advertising network: every load answers, between frames, that no
// advertisement can be had, so nothing is shown and no reward is ever granted. (The engine's
// default stand-in would fill and reward at once, a free reward in a real page.)
class WebAdsSdk : public AdsSdk {
public:
    explicit WebAdsSdk(Engine& engine) : engine_(engine) {}

    static constexpr const char* kNoAds = "Rewarded advertisements are not offered in the browser";

    void Initialize(std::function<void()> onComplete) override;
    void LoadRewarded(const std::string& unitId, LoadCallback onLoaded) override;
    bool CanShow(AdId) const override { return false; }
    void Show(AdId ad, RewardCallback onReward) override;
    void Destroy(AdId) override {}
    void SetEvents(AdId, Events) override {}
    std::string ResponseInfo(AdId) const override { return kNoAds; }

private:
    Engine& engine_;
};

}  // namespace vex
