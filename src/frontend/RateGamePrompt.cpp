/*
 * Decides from two stored values, a match count and the player's answer, whether the rating panel
 * opens, and handles its three buttons. An answer of never or rate is stored for good, while later
 * stores nothing, so the panel can return.
 */
#include "frontend/RateGamePrompt.h"

#include "audio/SoundManager.h"
#include "frontend/StoreLinks.h"
#include "frontend/UIPanel.h"
#include "keys/StoredKeys.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace vex {

bool RateGamePrompt::OpenIfDue(GameObject* panelRateGame) {
    // Both conditions must hold: a count of 5 is too early, and a stored answer blocks any count.
    if (Preferences::GetInt(StoredKeys::CountRateGame) < kMatchesBetween ||
        !StoredKeys::IsEmpty(Preferences::GetString(StoredKeys::RateGame)))
        return false;
    if (panelRateGame) panelRateGame->SetActive(true);
    Preferences::SetInt(StoredKeys::CountRateGame, 0);
    return true;
}

void RateGamePrompt::Close(GameObject* panel) {
    UIPanel* ui = panel ? panel->GetComponent<UIPanel>() : nullptr;
    if (ui)
        ui->ClosePanel();
    else
        LogWarning("The rating prompt has no closing component (UIPanel): it stays open.");
}

void RateGamePrompt::NeverRateGame(GameObject* panelRateGame) {
    // Stored before closing, so the answer holds even if the panel has no UIPanel to close it.
    Preferences::SetString(StoredKeys::RateGame, StoredKeys::kOK);
    Close(panelRateGame);
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

void RateGamePrompt::LaterRateGame(GameObject* panelRateGame) {
    Close(panelRateGame);
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

void RateGamePrompt::RateGame(GameObject* panelRateGame) {
    Preferences::SetString(StoredKeys::RateGame, StoredKeys::kOK);
    Close(panelRateGame);
    StoreLinks::OpenThisGame();
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

}  // namespace vex
