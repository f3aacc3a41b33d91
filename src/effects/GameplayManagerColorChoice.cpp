// The FourColor card and the naming of a colour (panel buttons, computer players, remote call).
#include "audio/SoundManager.h"
#include "cards/GameplayManager.h"
#include "cards/TableNetwork.h"
#include "effects/EffectTweens.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Tween.h"

namespace vex {

namespace {

constexpr float kSmall = 0.01f;
constexpr float kPopScale = 1.15f;
constexpr float kPopSeconds = 0.75f;
// The buttons of a choice the local player only watches are dimmed.
constexpr float kWatchedChoiceAlpha = 0.45f;

}  // namespace

// The buttons do not lie in colour order: colour 0 is child 2, colour 1 is child 0, colour 2 is
// child 1 and colour 3 is child 3. Callers must expect null for a bad index or a missing panel.
GameObject* GameplayManager::ColorButton(int idColor) const {
    static const int kChildOfColour[4] = {2, 0, 1, 3};
    if (idColor < 0 || idColor > 3 || !chooseColorUI) return nullptr;
    GameObject* buttons = chooseColorUI->GetChild(1);
    return buttons ? buttons->GetChild(kChildOfColour[idColor]) : nullptr;
}

void GameplayManager::ExecuteColorCard() {
    StopRoutine(&cExecuteColorCard);
    cExecuteColorCard = StartRoutine(HandleAnimationForColorCard());
}

// Shared by FourColor and Plus4. It opens the panel and holds the calling effect until
// HandleButtonChooseColor clears isWaitingChoose, whoever made the choice.
Routine GameplayManager::ColorChoicePhase() {
    // Set before the first wait. Set after the fade, it would wipe out a choice completed
    // meanwhile, and the loop below would wait on.
    isWaitingChoose = true;
    Ref<GameObject> panel = chooseColorUI;
    Ref<CanvasGroup> group;
    if (panel) {
        panel->SetActive(true);
        group = panel->GetComponent<CanvasGroup>();
        if (!group) group = panel->AddComponent<CanvasGroup>();
    }
    // Allows one button press for this opening; ButtonChooseColor takes it back.
    onceTimeButtonChooseColor = true;
    int s = SeatToPlay();
    // Another seat's choice is watched, not made: the panel says whose it is.
    if (chooseColorTitle) chooseColorTitle->text = ChooseColorTitleFor(s);
    if (GameObject* buttons = panel ? panel->GetChild(1) : nullptr) {
        Ref<CanvasGroup> look = buttons->GetComponent<CanvasGroup>();
        if (!look) look = buttons->AddComponent<CanvasGroup>();
        look->alpha = s == idMainPlayer ? 1.0f : kWatchedChoiceAlpha;
    }
    if (group) co_await Tween::Alpha(group, 1.0f, 1.0f, 0.01f);
    // Just the offline computer player is answered for here. Otherwise the loop waits for a choice
    // that arrives through ChooseColor.
    if (!IsOnline() && isBot && s != idMainPlayer) {
        co_await WaitSeconds(kBotColorDelay);
        ButtonChooseColorForBot(s);
    }
    while (isWaitingChoose) co_await NextFrame();
    // Starts after the chosen button's pop has ended, since the flag is cleared only then.
    if (group) co_await Tween::Alpha(group, 0.0f, 1.0f, 0.01f);
    if (panel) panel->SetActive(false);
}

Routine GameplayManager::HandleAnimationForColorCard() {
    ShowEffectSymbol(3);
    Ref<GameObject> display = effectCardUI;
    co_await EffectTweens::Scale(display, Vector3::one(), 1.0f, kSmall);
    co_await ColorChoicePhase();
    co_await EffectTweens::Scale(display, Vector3::one() * kSmall, 1.0f, kSmall);
    // By now the choice has been taken by the rules, and ShowEvents has put it in idColorChoose.
    if (curCard && idColorChoose >= 0 && idColorChoose < static_cast<int>(listColorEffectCard.size()))
        co_await EffectTweens::TintRed(curCard->GetComponent<Image>(), listColorEffectCard[idColorChoose], 1.0f,
                                       kSmall);
    if (display) display->SetActive(false);
    co_await WaitSeconds(0.25f);
    if (IsOnline()) co_await WaitSeconds(kOnlineEffectWait);
    // One step: unlike the plus cards, this one skips nobody.
    NextTurn(1);
    co_await NextFrame();
}

void GameplayManager::ButtonChooseColor(int idColor) {
    if (!onceTimeButtonChooseColor) return;
    // Online the press only sends the call, and the colour is applied when the server echoes it.
    // Offline it is applied at once.
    if (idMainPlayer == SeatToPlay()) {
        if (IsOnline())
            ChooseColor_RPC(idColor);
        else
            ChooseColor(idColor);
    }
    onceTimeButtonChooseColor = false;
}

void GameplayManager::ChooseColor_RPC(int idColor) {
    if (network) network->ChooseColor_RPC(idColor);
}

// A newer choice replaces one still running. The range check comes first, so a bad index cannot
// stop a good choice in progress.
void GameplayManager::ChooseColor(int idColor) {
    if (idColor < 0 || idColor > 3) {
        LogWarning("GameplayManager: colour index " + std::to_string(idColor) + " is not 0 to 3; ignored");
        return;
    }
    StopRoutine(&cChooseColor);
    cChooseColor = StartRoutine(HandleButtonChooseColor(idColor));
}

Routine GameplayManager::HandleButtonChooseColor(int idColor) {
    if (SoundManager::Instance) SoundManager::Instance->PlaySoundChooseColor();
    // Taken before the pop, so the colour already counts in the rules while the button is still
    // moving.
    Take(rules::ChooseColourMove{SeatToPlay(), idColor});
    transformHandle = ColorButton(idColor);
    Ref<GameObject> pop = transformHandle;
    // The pop runs in this routine itself, so that a newer choice stops it where it stands.
    for (int phase = 0; phase < 2; ++phase) {
        // Grows to 1.15, then settles back to 1. If the button disappears, both loops end and the
        // wait is still released.
        target = Vector3::one() * (phase == 0 ? kPopScale : 1.0f);
        float elapsed = 0;
        while (elapsed <= kPopSeconds && pop) {
            Vector3 v = pop->transform().localScale;
            elapsed = Tween::Step(v, target, elapsed, kPopSeconds, 0.01f, engine().clock().fixedDeltaTime());
            pop->transform().localScale = v;
            co_await NextFixedStep();
        }
    }
    // Lets ColorChoicePhase go on, so it must be reached on every normal path through this
    // routine.
    isWaitingChoose = false;
    co_await NextFrame();
}

// Picks at random among the colours the seat holds. With none held, such as an empty hand, it
// draws from all four, 0 to 3.
void GameplayManager::ButtonChooseColorForBot(int idPlayer) {
    CollectCards(cards, true);
    listIDColor = TableRules::ColoursHeld(FacesOfSeat(idPlayer));
    if (listIDColor.empty()) {
        ChooseColor(Random::Range(0, 4));
        return;
    }
    ChooseColor(listIDColor[Random::Range(0, static_cast<int>(listIDColor.size()))]);
}

}  // namespace vex
