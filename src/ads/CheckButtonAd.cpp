#include "ads/CheckButtonAd.h"

#include "keys/StoredKeys.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "platform/Time.h"

namespace vex {

void CheckButtonAd::Awake() {
    if (!button) button = GetComponent<Button>();
    if (!buttonManager) buttonManager = GetComponent<Button>();
}

void CheckButtonAd::Switch(bool on) {
    buttonManager->interactable = on;
    // The redrawn look: a control that cannot be pressed is faded.
    if (Image* img = buttonManager->GetComponent<Image>()) img->color = on ? Color::white() : kOffTint;
    buttonManager->Refresh();
}

void CheckButtonAd::Update() {
    time += Time::deltaTime();
    const bool ready = Preferences::GetString(StoredKeys::RequestRewardAds) == "OK";
    if (time > 0.2f) {
        if (button) button->interactable = ready;
        if (buttonManager) {
            if (ready) {
                if (onceTime1) Switch(true);
                onceTime1 = false;
                onceTime2 = true;
            } else {
                if (onceTime2) Switch(false);
                onceTime2 = false;
                onceTime1 = true;
            }
        }
        time = 0;
        // Also at each look: at some frame rates the accumulated time never lands in the window
        // below, and the light would keep its first colour.
        if (statusRewardAd) statusRewardAd->color = ready ? greenColor : redColor;
    }
    if (statusRewardAd && time > 0.18f) statusRewardAd->color = ready ? greenColor : redColor;
}

}  // namespace vex
