// What the table tells the local player beyond the cards: the cue of the local turn, a tap kept
// for the moment the hand takes taps, and whose name the colour panel shows.
#include <cmath>

#include "cards/GameplayManager.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Mathf.h"

namespace vex {

// With `cue` false, or once `yourTurnCued_` is set, the banner is skipped but a kept tap is still
// settled.
void GameplayManager::HandReady(bool cue) {
    if (cue && SeatToPlay() == idMainPlayer && !yourTurnCued_) {
        yourTurnCued_ = true;
        ShowYourTurn();
    }
    // The tap is taken out of the field before `Click` or `Refuse` runs, so one tap is acted on at
    // most once. A card that is gone, used or held by another seat drops it silently.
    Ref<Card> kept = keptTap;
    keptTap = nullptr;
    Card* c = kept.get();
    if (!c || c->destroyRequested() || c->isUsed || c->idPlayer != idMainPlayer) return;
    if (c->isCanPlay)
        c->Click();
    else
        c->Refuse();
}

void GameplayManager::ShowYourTurn() {
    HideYourTurn();
    cYourTurn = StartRoutine(HandleYourTurn());
}

// Stopping the routine midway skips its closing lines, so the banner and the marker's scale are
// reset here.
void GameplayManager::HideYourTurn() {
    StopRoutine(&cYourTurn);
    if (yourTurnUI) yourTurnUI->SetActive(false);
    if (pulsing_) pulsing_->transform().localScale = Vector3::one();
    pulsing_ = nullptr;
}

Routine GameplayManager::HandleYourTurn() {
    Ref<GameObject> banner = yourTurnUI;
    Ref<CanvasGroup> group;
    if (banner) {
        group = banner->GetComponent<CanvasGroup>();
        if (!group) group = banner->AddComponent<CanvasGroup>();
        // Zero alpha before activation keeps the banner from appearing at full strength ahead of
        // the fade.
        group->alpha = 0;
        banner->SetActive(true);
    }
    // Held in a field, not a local, so that `HideYourTurn` can restore the scale if it cuts the
    // routine short.
    pulsing_ = SeatMarker(idMainPlayer);
    const float kPi = 3.14159265f;
    float t = 0;
    while (t < kYourTurnSeconds) {
        if (group) {
            float a = 1;
            if (t < kYourTurnFadeIn) a = t / kYourTurnFadeIn;
            // At t = 1.35 this gives (1.5 - 1.35) / 0.3 = 0.5, half faded.
            if (t > kYourTurnSeconds - kYourTurnFadeOut) a = (kYourTurnSeconds - t) / kYourTurnFadeOut;
            group->alpha = Mathf::Clamp01(a);
            if (banner)
                banner->transform().localScale = Vector3::one() * (0.85f + 0.15f * Mathf::Clamp01(t / kYourTurnFadeIn));
        }
        if (pulsing_) {
            // Squaring the sine makes the negative half a second growth: t = 0.25 and t = 0.75
            // both give scale 1.15, while 0.5 and 1.0 give 1.
            float beat = t < 2 * kPlateBeat ? std::sin(kPi * t / kPlateBeat) : 0.0f;
            pulsing_->transform().localScale = Vector3::one() * (1 + kPlatePulse * beat * beat);
        }
        t += engine().clock().fixedDeltaTime();
        co_await NextFixedStep();
    }
    if (pulsing_) pulsing_->transform().localScale = Vector3::one();
    pulsing_ = nullptr;
    if (banner) banner->SetActive(false);
}

GameObject* GameplayManager::SeatMarker(int seat) const {
    if (seat < 0 || seat >= maxPlayer) return nullptr;
    GameObject* group = nullptr;
    if (IsOnline())
        group = (maxPlayer == 2   ? listNamePlayerOnline2PlayersUI
                 : maxPlayer == 3 ? listNamePlayerOnline3PlayersUI
                                  : listNamePlayerOnline4PlayersUI)
                    .get();
    else
        group = (maxPlayer == 2 ? name2PlayerUI : name34PlayerUI).get();
    // The seat number doubles as the child index, so the group's children must stand in seat
    // order.
    return group && seat < group->childCount() ? group->GetChild(seat) : nullptr;
}

// Falls back to `SeatName` when the marker, its "Name" child or the text is absent or empty.
std::string GameplayManager::NameOfSeat(int seat) const {
    if (GameObject* marker = SeatMarker(seat))
        if (GameObject* label = marker->FindChild("Name"))
            if (Text* t = label->GetComponent<Text>(); t && !t->text.empty()) return t->text;
    return SeatName(seat);
}

std::string GameplayManager::ChooseColorTitleFor(int seat) const {
    if (seat == idMainPlayer) return "CHOOSE A COLOUR";
    return NameOfSeat(seat) + " is choosing";
}

}  // namespace vex
