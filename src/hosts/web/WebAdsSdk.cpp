#include "hosts/web/WebAdsSdk.h"

#include <string>
#include <utility>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace vex {

void WebAdsSdk::Initialize(std::function<void()> onComplete) {
    if (onComplete) engine_.Post(std::move(onComplete));
}

void WebAdsSdk::LoadRewarded(const std::string& unitId, LoadCallback onLoaded) {
    if (!onLoaded) return;
    engine_.Post([cb = std::move(onLoaded)] { cb(0, kNoAds); });
}

void WebAdsSdk::Show(AdId ad, RewardCallback) {
    Log("Rewarded advertisement " + std::to_string(ad) + " cannot be shown: " + kNoAds);
}

}  // namespace vex
