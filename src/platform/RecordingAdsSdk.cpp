/*
 * Plays an ad's life from load through show to close on in-memory records, counting calls on the
 * way. State here changes at once, while callbacks go through Post. One showing is tracked at a
 * time, in showing_ and pendingReward_, until Finish clears both.
 */
#include "platform/RecordingAdsSdk.h"

#include "platform/Engine.h"

namespace vex {

// Without an engine the callback runs inside the caller's own call.
void RecordingAdsSdk::Post(std::function<void()> fn) {
    if (engine_)
        engine_->Post(std::move(fn));
    else
        fn();
}

void RecordingAdsSdk::Initialize(std::function<void()> onComplete) {
    ++initCount_;
    if (onComplete) Post(std::move(onComplete));
}

void RecordingAdsSdk::LoadRewarded(const std::string& unitId, LoadCallback onLoaded) {
    ++loadCount_;
    units_.push_back(unitId);
    // A failed load is still counted and its unit listed; it reports id 0, which no ad gets since
    // ids start at 1.
    if (!fill) {
        std::string err = loadError;
        if (onLoaded) Post([onLoaded, err] { onLoaded(0, err); });
        return;
    }
    AdId id = next_++;
    ads_[id].unit = unitId;
    if (onLoaded) Post([onLoaded, id] { onLoaded(id, std::string()); });
}

bool RecordingAdsSdk::CanShow(AdId ad) const {
    auto it = ads_.find(ad);
    return it != ads_.end() && !it->second.shown && !it->second.destroyed;
}

void RecordingAdsSdk::Show(AdId ad, RewardCallback onReward) {
    if (!CanShow(ad)) return;
    ++showCount_;
    lastShowRewarded_ = static_cast<bool>(onReward);
    Ad& a = ads_[ad];
    // Set before the failure check, so an ad that fails to show is used up too.
    a.shown = true;
    if (!failNextShow_.empty()) {
        std::string err = std::move(failNextShow_);
        failNextShow_.clear();
        auto ev = a.events.onFullScreenFailed;
        if (ev) Post([ev, err] { ev(err); });
        return;
    }
    showing_ = ad;
    pendingReward_ = std::move(onReward);
    // The posted closure holds a copy, so a later SetEvents does not alter this showing's opening
    // events.
    Events ev = a.events;
    Post([ev] {
        if (ev.onFullScreenOpened) ev.onFullScreenOpened();
        if (ev.onImpressionRecorded) ev.onImpressionRecorded();
        if (ev.onPaid) ev.onPaid(12000, "USD");
    });
    // Comes after the opening events are posted, so the reward and close are posted behind them.
    if (autoClose) Finish(ad, true);
}

void RecordingAdsSdk::CloseShowing(bool rewarded) {
    if (showing_) Finish(showing_, rewarded);
}

void RecordingAdsSdk::Finish(AdId ad, bool rewarded) {
    showing_ = 0;
    RewardCallback reward = std::move(pendingReward_);
    pendingReward_ = nullptr;
    auto it = ads_.find(ad);
    if (it == ads_.end()) return;
    Events ev = it->second.events;
    std::string type = rewardType;
    double amount = rewardAmount;
    Post([ev, reward, rewarded, type, amount] {
        // The reward runs before the closed event, so a close handler can already see it granted.
        if (rewarded && reward) reward(type, amount);
        if (ev.onFullScreenClosed) ev.onFullScreenClosed();
    });
}

void RecordingAdsSdk::Destroy(AdId ad) {
    auto it = ads_.find(ad);
    if (it == ads_.end() || it->second.destroyed) return;
    // The record stays in the map: ResponseInfo still finds it, and a second Destroy is not
    // counted.
    it->second.destroyed = true;
    ++destroyCount_;
}

void RecordingAdsSdk::SetEvents(AdId ad, Events events) {
    auto it = ads_.find(ad);
    if (it != ads_.end()) it->second.events = std::move(events);
}

std::string RecordingAdsSdk::ResponseInfo(AdId ad) const {
    auto it = ads_.find(ad);
    if (it == ads_.end()) return "no advertisement";
    return "test advertisement " + std::to_string(ad) + " for unit " + it->second.unit;
}

}  // namespace vex
