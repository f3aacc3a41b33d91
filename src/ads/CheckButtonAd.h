#pragma once

#include "platform/Button.h"
#include "platform/Color.h"
#include "platform/ComponentOf.h"
#include "platform/Image.h"
#include "platform/Ref.h"

namespace vex {

// Put on a button that offers a rewarded advertisement: the button takes presses only while one
// can be shown ("RequestRewardAds" is "OK"), looked at every 0.2 s, and an optional status light
// turns green or red with it.
//
// Our one button class is both the plain button and the widget-kit one (it redraws with Refresh):
// `button` follows the flag at every look, `buttonManager` is switched and redrawn only when the
// flag changes (and once at the first look). Both are the object's own button unless the scene
// sets them otherwise.
class CheckButtonAd : public ComponentOf<CheckButtonAd> {
public:
    Ref<Button> button;
    Ref<Button> buttonManager;
    Ref<Image> statusRewardAd;
    Color redColor{0.9f, 0.2f, 0.2f, 1};
    Color greenColor{0.2f, 0.85f, 0.35f, 1};
    float time = 0;
    bool onceTime1 = true;
    bool onceTime2 = true;

    void Awake() override;
    void Update() override;

    static constexpr Color kOffTint{1, 1, 1, 0.5f};

private:
    void Switch(bool on);
};

}  // namespace vex
