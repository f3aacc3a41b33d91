/*
 * Closes a panel through two routines started together, one bringing the time scale back to 1 and
 * one playing the fade and then deactivating the object.
 */
#include "frontend/UIPanel.h"

#include "audio/SoundManager.h"
#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/Time.h"

namespace vex {

void UIPanel::ClosePanel() {
    if (isNormalTimeScale) StartRoutine(HandleReturnTimeScale());
    StartRoutine(HandleClosePanel());
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

Routine UIPanel::HandleReturnTimeScale() {
    while (Time::timeScale() != 1) {
        Time::SetTimeScale(1);
        co_await NextFrame();
    }
    co_await NextFrame();
}

Routine UIPanel::HandleClosePanel() {
    if (Animator* anim = GetComponent<Animator>()) anim->Play("Fade-out");
    // The wait is in game time: at a scale of 0 it would not end, and at 0.5 it takes one real
    // second.
    co_await WaitSeconds(kCloseSeconds);
    gameObject()->SetActive(false);
}

}  // namespace vex
