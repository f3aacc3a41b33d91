#include "ads/AdManager.h"

#include "platform/Engine.h"
#include "platform/Log.h"

namespace vex {

void AdManager::Awake() { ClaimSingleInstance(Instance, true); }

void AdManager::RequestRewardAdNormal() { ++requestCount; }

void AdManager::ShowRewardAdNormal() {
    ++showRequestCount;
    Log("Rewarded ads are not available in this build: nothing to show.");
}

}  // namespace vex
