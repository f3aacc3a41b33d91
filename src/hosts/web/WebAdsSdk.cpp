/*
 * Carries advertisement requests to the page and turns its answers into callbacks posted to the
 * engine. A load waits in pending_ under its request number until Loaded answers it; success then
 * opens an entry in ads_, which Show, SetEvents and Event need to find. That entry holds the
 * handlers and lasts until Destroy.
 */
#include "hosts/web/WebAdsSdk.h"

#include <string>
#include <utility>

#include "hosts/web/WebImports.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace vex {

void WebAdsSdk::Initialize(std::function<void()> onComplete) {
    vex_host_ads_init();
    if (onComplete) engine_.Post(std::move(onComplete));
}

void WebAdsSdk::LoadRewarded(const std::string& unitId, LoadCallback onLoaded) {
    const uint32_t request = nextRequest_++;
    // Stored before the page is called, so even an answer given during that call finds its
    // callback.
    pending_[request] = std::move(onLoaded);
    vex_host_ads_load(request, unitId.data(), static_cast<uint32_t>(unitId.size()));
}

void WebAdsSdk::Loaded(uint32_t request, AdId ad, std::string text) {
    auto it = pending_.find(request);
    if (it == pending_.end()) return;
    LoadCallback cb = std::move(it->second);
    // With the entry gone, a second answer to the same request is ignored.
    pending_.erase(it);
    std::string error;
    if (ad != 0) {
        ads_[ad].info = std::move(text);
    } else {
        error = std::move(text);
    }
    if (cb) engine_.Post([cb = std::move(cb), ad, error = std::move(error)] { cb(ad, error); });
}

bool WebAdsSdk::CanShow(AdId ad) const { return ads_.count(ad) && vex_host_ads_can_show(ad) != 0; }

void WebAdsSdk::Show(AdId ad, RewardCallback onReward) {
    auto it = ads_.find(ad);
    if (it == ads_.end()) return;
    // Read before the move below, which leaves onReward unspecified.
    const bool rewarded = static_cast<bool>(onReward);
    it->second.onReward = std::move(onReward);
    vex_host_ads_show(ad, rewarded ? 1 : 0);
}

void WebAdsSdk::Destroy(AdId ad) {
    // Events already posted carry their own copies of the handlers, so they still run after this.
    if (ads_.erase(ad)) vex_host_ads_destroy(ad);
}

void WebAdsSdk::SetEvents(AdId ad, Events events) {
    auto it = ads_.find(ad);
    if (it != ads_.end()) it->second.events = std::move(events);
}

std::string WebAdsSdk::ResponseInfo(AdId ad) const {
    auto it = ads_.find(ad);
    return it == ads_.end() ? std::string("no such advertisement") : it->second.info;
}

void WebAdsSdk::Event(AdId ad, int kind, double value, std::string text) {
    auto it = ads_.find(ad);
    if (it == ads_.end() || kind < 0 || kind >= kEventKinds) return;
    Ad& a = it->second;
    const uint32_t bit = 1u << kind;
    if (a.fired & bit) return;
    // Marked even when no handler is set, so a later repeat is dropped too: kClosed is 4, its bit
    // 16. Nothing here clears the bits while the entry lives.
    a.fired |= bit;
    const Events& ev = a.events;
    std::function<void()> call;
    switch (kind) {
        case kPaid:
            if (ev.onPaid) call = [f = ev.onPaid, v = static_cast<int64_t>(value), t = std::move(text)] { f(v, t); };
            break;
        case kImpression: call = ev.onImpressionRecorded; break;
        case kClicked: call = ev.onClicked; break;
        case kOpened: call = ev.onFullScreenOpened; break;
        case kClosed: call = ev.onFullScreenClosed; break;
        case kFailed:
            if (ev.onFullScreenFailed) call = [f = ev.onFullScreenFailed, t = std::move(text)] { f(t); };
            break;
        case kReward:
            if (a.onReward) call = [f = a.onReward, v = value, t = std::move(text)] { f(t, v); };
            break;
        default: break;
    }
    if (call) engine_.Post(std::move(call));
}

}  // namespace vex
