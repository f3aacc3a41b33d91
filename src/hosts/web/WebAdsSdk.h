#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "platform/AdsSdk.h"

namespace vex {

class Engine;

// Rewarded advertisements in the browser: the page's house-advertising client (js/ads.js) loads
// them from the server and shows them over the canvas. Requests go out through imports; results
// and events come back through exports, which only post to the engine, so every callback runs at
// the start of the next frame. Each event reaches the game at most once per showing.
class WebAdsSdk : public AdsSdk {
public:
    explicit WebAdsSdk(Engine& engine) : engine_(engine) {}

    void Initialize(std::function<void()> onComplete) override;
    void LoadRewarded(const std::string& unitId, LoadCallback onLoaded) override;
    bool CanShow(AdId ad) const override;
    void Show(AdId ad, RewardCallback onReward) override;
    void Destroy(AdId ad) override;
    void SetEvents(AdId ad, Events events) override;
    std::string ResponseInfo(AdId ad) const override;

    // What the page reports (from the exports). Unknown requests and advertisements are ignored.
    enum EventKind : int { kPaid = 0, kImpression, kClicked, kOpened, kClosed, kFailed, kReward, kEventKinds };
    void Loaded(uint32_t request, AdId ad, std::string text);
    void Event(AdId ad, int kind, double value, std::string text);

private:
    struct Ad {
        Events events;
        RewardCallback onReward;
        std::string info;
        uint32_t fired = 0;  // event kinds already passed on
    };
    Engine& engine_;
    uint32_t nextRequest_ = 1;
    std::map<uint32_t, LoadCallback> pending_;
    std::map<AdId, Ad> ads_;
};

}  // namespace vex
