#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace vex {

// Rewarded advertisements. The host delivers every callback and event between frames, on the
// main thread (Engine::Post). Advertisement handles are non-zero ids; 0 means none.
class AdsSdk {
public:
    using AdId = uint32_t;
    struct Events {
        std::function<void(int64_t valueMicros, const std::string& currencyCode)> onPaid;
        std::function<void()> onImpressionRecorded;
        std::function<void()> onClicked;
        std::function<void()> onFullScreenOpened;
        std::function<void()> onFullScreenClosed;
        std::function<void(const std::string& error)> onFullScreenFailed;
    };
    // Either an ad (non-zero) and an empty error, or 0 and an error text (possibly empty).
    using LoadCallback = std::function<void(AdId ad, const std::string& error)>;
    using RewardCallback = std::function<void(const std::string& rewardType, double amount)>;

    virtual ~AdsSdk() = default;
    virtual void Initialize(std::function<void()> onComplete) = 0;
    // May be called before initialisation has completed; calls back exactly once.
    virtual void LoadRewarded(const std::string& unitId, LoadCallback onLoaded) = 0;
    // Loaded, not yet shown, not expired.
    virtual bool CanShow(AdId ad) const = 0;
    // An empty onReward: the showing grants nothing, and the SDK presents it without a reward.
    virtual void Show(AdId ad, RewardCallback onReward) = 0;
    virtual void Destroy(AdId ad) = 0;
    // Replaces the handlers of an ad; each event comes at most once per showing.
    virtual void SetEvents(AdId ad, Events events) = 0;
    // Text for the developer log.
    virtual std::string ResponseInfo(AdId ad) const = 0;
};

}  // namespace vex
