/*
 * Carries a rewarded advertisement from request to payout and tells the rest of the game, through
 * a stored flag, whether one is ready. A request starts a load, and its callback stores the id and
 * registers the events; Update turns that id into the flag. Closing the full screen content starts
 * HandleReward, which pays when the stored purpose is the menu's and then asks for the next
 * advertisement. Callbacks can arrive after the controller is gone, so those that use it hold a
 * Ref and test it first.
 */
#include "ads/AdManager.h"

#include <string>

#include "ads/RewardNotice.h"
#include "keys/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Time.h"

namespace vex {

namespace {

// Shown as it is by the notice and not built from kRewardEnergy, so the two have to be changed
// together.
constexpr const char* kRewardName = "3 ENERGIES";
constexpr int kRewardEnergy = 3;

}  // namespace

void AdManager::Awake() {
    // On a second copy alive_ stays false, which is what Start, Update and the request and show
    // calls test.
    if (!ClaimSingleInstance(Instance, true)) return;
    alive_ = true;
    // The first controller of a run: an advertisement id of an earlier run means nothing here.
    rewardedAd = 0;
    // Preferences outlast a run: an "OK" left in the store would offer an advertisement that is
    // not loaded.
    Preferences::SetString(StoredKeys::RequestRewardAds, "");
}

void AdManager::Start() {
    if (!alive_) return;
    engine().ads().Initialize([] {});
}

void AdManager::Update() {
    if (!alive_) return;
    time += Time::deltaTime();
    if (time >= 0.1f) {
        const bool ready = rewardedAd != 0 && engine().ads().CanShow(rewardedAd);
        const char* flag = ready ? "OK" : "";
        // Written only when it changes: the store commits every write.
        if (Preferences::GetString(StoredKeys::RequestRewardAds) != flag)
            Preferences::SetString(StoredKeys::RequestRewardAds, flag);
        // Starts again from zero and drops the excess: with frames of 0.04 s the look comes at the
        // third frame, at 0.12 s.
        time = 0;
    }
}

void AdManager::OnApplicationPause(bool paused) { isPaused = paused; }

void AdManager::OnApplicationQuit() {
    if (alive_) Preferences::SetString(StoredKeys::RequestRewardAds, "");
}

void AdManager::RequestRewardAdNormal() {
    if (!alive_) return;
    AdsSdk& sdk = engine().ads();
    if (rewardedAd != 0) {
        if (sdk.CanShow(rewardedAd)) return;
        // An advertisement that can no longer be shown is released before its id is forgotten; the
        // id is the only handle to it kept here.
        sdk.Destroy(rewardedAd);
        rewardedAd = 0;
    }
    // A load under way will do: a second one would leave the first advertisement unreleased.
    if (loading_) return;
    Log("Loading the rewarded ad.");
    loading_ = true;
    Ref<AdManager> self(this);
    sdk.LoadRewarded(m_RewardAdIdNormal, [self](AdsSdk::AdId ad, const std::string& error) {
        if (!self) return;
        // Cleared before the result is looked at, so that a failed load does not block the next
        // request.
        self->loading_ = false;
        if (ad == 0 || !error.empty()) {
            Log("Rewarded ad failed to load an ad with error : " + error);
            return;
        }
        Log("Rewarded ad loaded with response : " + self->engine().ads().ResponseInfo(ad));
        rewardedAd = ad;
        self->RegisterEvents(ad);
    });
}

void AdManager::RegisterEvents(AdsSdk::AdId ad) {
    Ref<AdManager> self(this);
    AdsSdk::Events events;
    events.onPaid = [](int64_t valueMicros, const std::string& currencyCode) {
        Log("Rewarded ad paid " + std::to_string(valueMicros) + " " + currencyCode + ".");
    };
    events.onImpressionRecorded = [] { Log("Rewarded ad recorded an impression."); };
    events.onClicked = [] { Log("Rewarded ad was clicked."); };
    events.onFullScreenOpened = [] { Log("Rewarded ad full screen content opened."); };
    events.onFullScreenClosed = [self] {
        if (self) self->StartRoutine(self->HandleReward());
        Log("Rewarded ad full screen content closed.");
    };
    events.onFullScreenFailed = [](const std::string& error) {
        Log("Rewarded ad failed to open full screen content with error : " + error);
    };
    engine().ads().SetEvents(ad, std::move(events));
}

void AdManager::ShowRewardAdNormal() {
    if (!alive_ || rewardedAd == 0) return;
    AdsSdk& sdk = engine().ads();
    if (!sdk.CanShow(rewardedAd)) return;
    // Only the menu's showing grants anything (3 energy once it closes); the match's continue
    // showing grants nothing and goes without a reward callback, so that it never promises one.
    if (Preferences::GetInt(StoredKeys::VideoAdRewarded) != StoredKeys::RewardEnergy) {
        sdk.Show(rewardedAd, nullptr);
        return;
    }
    sdk.Show(rewardedAd, [](const std::string& type, double amount) {
        // std::to_string writes six decimals: 3 becomes "3.000000", loses its zeros to "3." and
        // then the point. 2.5 ends as "2.5", and the zero of 10 is kept because the point stops
        // the erasing.
        std::string count = std::to_string(amount);
        count.erase(count.find_last_not_of('0') + 1);
        if (!count.empty() && count.back() == '.') count.pop_back();
        Log("Rewarded ad rewarded the user. Type: " + type + ", amount: " + count + ".");
    });
}

Routine AdManager::HandleReward() {
    co_await WaitSeconds(1.0f);
    if (Preferences::GetInt(StoredKeys::VideoAdRewarded) != StoredKeys::RewardEnergy) co_return;
    const int energy = Preferences::GetInt(StoredKeys::Energy) + kRewardEnergy;
    Preferences::SetInt(StoredKeys::Energy, energy);
    // The label is gone when the menu's scene is; the energy is stored by then, so the grant does
    // not depend on it.
    if (menuTicketText) menuTicketText->text = std::to_string(energy);
    if (RewardNotice* notice = RewardNotice::Instance.get()) {
        notice->SetName(kRewardName);
        notice->Show();
    }
    // The request replaces the advertisement just shown if it can no longer be shown.
    RequestRewardAdNormal();
}

void AdManager::StartPause() {
    if (alive_) StartRoutine(HandlePause());
}

// Holds the time scale at 0 until OnApplicationPause clears isPaused. If it is already clear, the
// scale goes back to 1 at once.
Routine AdManager::HandlePause() {
    Log("Inside PauseGame()");
    Time::SetTimeScale(0);
    while (isPaused) co_await NextFrame();
    Time::SetTimeScale(1);
    Log("Done with my pause");
}

}  // namespace vex
