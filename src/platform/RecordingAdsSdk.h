#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/AdsSdk.h"

namespace vex {

class Engine;

// A scripted stand-in for the rewarded-ads SDK (headless; the engine's default). Every callback
// and event is posted to the engine, so it arrives at the start of the next frame like a real
// SDK's would. Loads succeed while `fill` is set.
class RecordingAdsSdk : public AdsSdk {
public:
    explicit RecordingAdsSdk(Engine* engine) : engine_(engine) {}

    bool fill = true;
    std::string loadError = "No fill";
    // Show plays the whole advertisement: opened, impression, paid, reward, closed.
    // Without it the ad stays open until CloseShowing.
    bool autoClose = true;
    std::string rewardType = "Reward";
    double rewardAmount = 1;

    void Initialize(std::function<void()> onComplete) override;
    void LoadRewarded(const std::string& unitId, LoadCallback onLoaded) override;
    bool CanShow(AdId ad) const override;
    void Show(AdId ad, RewardCallback onReward) override;
    void Destroy(AdId ad) override;
    void SetEvents(AdId ad, Events events) override;
    std::string ResponseInfo(AdId ad) const override;

    // Ends the ad being shown (when autoClose is off); rewarded = the viewer earned the reward.
    void CloseShowing(bool rewarded = true);
    // Makes a loaded ad fail when shown (full-screen failure event instead).
    void FailNextShow(std::string error) { failNextShow_ = std::move(error); }

    int initializeCount() const { return initCount_; }
    int loadCount() const { return loadCount_; }
    int showCount() const { return showCount_; }
    // Whether the last showing came with a reward callback (one that grants something).
    bool lastShowRewarded() const { return lastShowRewarded_; }
    int destroyCount() const { return destroyCount_; }
    const std::vector<std::string>& loadedUnits() const { return units_; }

private:
    struct Ad {
        std::string unit;
        bool shown = false;
        bool destroyed = false;
        Events events;
    };
    void Post(std::function<void()> fn);
    void Finish(AdId ad, bool rewarded);

    Engine* engine_;
    std::map<AdId, Ad> ads_;
    AdId next_ = 1;
    AdId showing_ = 0;
    RewardCallback pendingReward_;
    std::string failNextShow_;
    std::vector<std::string> units_;
    bool lastShowRewarded_ = false;
    int initCount_ = 0, loadCount_ = 0, showCount_ = 0, destroyCount_ = 0;
};

}  // namespace vex
