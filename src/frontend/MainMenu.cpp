/*
 * Runs the menu scene out of the stored preferences: the mode and seat buttons write their choice
 * to the store, and the play path reads it back to pick a scene. Start first settles the last
 * league round and then fades in. Play checks energy and scene before it takes one energy, then
 * fades out into the match. Both fades use the same overlay and share one routine handle, so
 * starting one stops the other.
 */
#include "frontend/MainMenu.h"

#include "ads/AdManager.h"
#include "audio/SoundManager.h"
#include "frontend/DatabaseCountry.h"
#include "keys/StoredKeys.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Mathf.h"
#include "platform/Preferences.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace vex {

namespace {
using K = StoredKeys;
void Click() {
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}
void SetActive(GameObject* g, bool active) {
    if (g) g->SetActive(active);
}
bool SceneRegistered(const std::string& name) {
    Engine* e = Engine::Current();
    for (int i = 0; e && i < e->sceneCount(); ++i)
        if (e->SceneNameAt(i) == name) return true;
    return false;
}
}  // namespace

void MainMenu::Awake() { Instance = this; }

void MainMenu::OnDestroy() {
    // A menu that woke later may already be registered here; clearing only its own entry leaves
    // that one in place.
    if (Instance.get() == this) Instance = nullptr;
}

void MainMenu::ShowWithFadeIn(GameObject* panel) {
    if (!panel) return;
    panel->SetActive(true);
    if (Animator* anim = panel->GetComponent<Animator>()) anim->Play("Fade-in");
}

void MainMenu::ShowPanel(GameObject* panel) {
    ShowWithFadeIn(panel);
    Click();
}

void MainMenu::ShowStoredLabels() {
    if (namePlayerText) namePlayerText->text = Preferences::GetString(K::NamePlayer);
    if (eloText) eloText->text = std::to_string(Preferences::GetInt(K::Elo));
    if (ticketText) ticketText->text = std::to_string(Preferences::GetInt(K::Energy));
}

void MainMenu::Start() {
    Time::SetTargetFrameRate(60);
    if (DisconnectFromService) DisconnectFromService();
    // The fade below adds up Time::deltaTime, so a scale of 0 left by a paused panel is undone
    // before it starts.
    Time::SetTimeScale(1);
    SetActive(moreGameButton, false);
    SetActive(popupAds, false);
    SetActive(contactAndroid, true);
    SetActive(contactIOS, false);
    // The reward notice registers itself with the ad controller when it first wakes, then hides.
    if (panelRewardNotice) {
        panelRewardNotice->SetActive(true);
        panelRewardNotice->SetActive(false);
    }
    // The counter goes back to 0 when the prompt opens, not when it is answered, so an ignored
    // prompt returns once the count reaches 6 again. An answer stored under RateGame keeps it
    // closed.
    if (Preferences::GetInt(K::CountRateGame) >= kRateEveryMatches && K::IsEmpty(Preferences::GetString(K::RateGame))) {
        SetActive(panelRateGame, true);
        Preferences::SetInt(K::CountRateGame, 0);
    }
    K::RunFirstRun(K::FirstElo);
    // An entry whose match never started (the page closed during the fade) has nothing left
    // to give back: the match scene takes the entry as it starts, and leaving it refunds first.
    if (Preferences::GetInt(K::EnergyOfEntry) != 0) Preferences::SetInt(K::EnergyOfEntry, 0);
    SetActive(panelNamePlayer, !K::IsSet(Preferences::GetString(K::FirstPlayername)));
    ShowStoredLabels();
    AdManager::menuTicketText = ticketText;
    UpdateMainMenuUI();
    // Settled before the trophy label is written, because a league won in its last round adds a
    // trophy in this call.
    EvaluateLeague();
    if (trophyText) trophyText->text = std::to_string(Preferences::GetInt(K::Trophy));
    TranstationStartScene(kFadeSeconds);
    if (AdManager::Instance) AdManager::Instance->RequestRewardAdNormal();
}

// Puts the league back to round 0 and blanks all five results; a complete mark left on round 0
// would make the next menu start settle it without a match. Callers must have checked that the
// store exists.
void MainMenu::ResetLeague() {
    DatabaseCountry* db = DatabaseCountry::Instance.get();
    db->SetCurRoundLeague(0);
    db->SetIsCreateNewLeague(std::string(K::kOK));
    for (int r = 0; r < kLeagueRounds; ++r) {
        db->SetIsCompleteRound(r, "");
        db->SetIsWinRound(r, "");
    }
}

// Settles at most one round per call, and none that is not marked complete. A win in round 1
// stores round 2 and returns. A win in round 4 briefly stores 5, which equals kLeagueRounds, so
// the victory panel opens, the league is reset and one trophy is added. A loss opens the stop
// panel and starts the league over.
void MainMenu::EvaluateLeague() {
    DatabaseCountry* db = DatabaseCountry::Instance.get();
    if (!db) {
        LogError("MainMenu: the scene has no league store; the league round is not settled.");
        return;
    }
    const int r = db->GetCurRoundLeague();
    if (!K::IsSet(db->GetIsCompleteRound(r))) return;
    if (K::IsSet(db->GetIsWinRound(r))) {
        db->SetCurRoundLeague(r + 1);
        if (r + 1 < kLeagueRounds) return;
        ShowWithFadeIn(panelVictory);
        Click();
        ResetLeague();
        db->SetTrophy(db->GetTrophy() + 1);
    } else {
        ShowWithFadeIn(panelStopTheGame);
        Click();
        ResetLeague();
    }
}

void MainMenu::ButtonClickModeGame(int type) {
    Preferences::SetInt(K::TypeGame, type);
    // Types 0 and 1 are played offline, 2 and 3 online; any other number leaves the stored mode
    // text as it was. The type is stored before UpdateMainMenuUI runs, which reads it back.
    if (type >= 0 && type <= 3) Preferences::SetString(K::ModeGame, type <= 1 ? "Offline" : "Online");
    UpdateMainMenuUI();
    Click();
}

void MainMenu::TintSeatButtons(int index) {
    for (int i = 0; i < static_cast<int>(listButtonNumberOfPlayers.size()); ++i)
        if (listButtonNumberOfPlayers[i])
            if (Image* img = listButtonNumberOfPlayers[i]->GetComponent<Image>())
                img->color = i == index ? kSeatHighlight : kSeatNormal;
}

void MainMenu::ButtonSetNumberOfPlayers(int type) {
    if (type >= 0 && type <= 2) {
        TintSeatButtons(type);
        // Button 0 stands for two seats, so index 1 stores 3, and UpdateMainMenuUI takes the 2 off
        // again to find the button.
        Preferences::SetInt(K::MaxPlayer, type + 2);
    }
    Click();
}

void MainMenu::ButtonClickPlay() {
    if (Preferences::GetString(K::ModeGame) == "Offline" && Preferences::GetInt(K::TypeGame) == K::League)
        ShowPanelLeague();
    else
        ButtonEnterToGameplay();
}

void MainMenu::ShowPanelLeague() {
    if (Preferences::GetInt(K::Energy) <= 0)
        ShowPanel(panelEnergy);
    else
        ShowWithFadeIn(panelLeague);
    Click();
}

void MainMenu::ButtonEnterToGameplay() {
    if (Preferences::GetInt(K::Energy) <= 0) {
        if (SoundManager::Instance) SoundManager::Instance->PlayClickWrong();
        return;
    }
    std::string scene;
    if (Preferences::GetString(K::ModeGame) == "Offline")
        scene = "GameplayOffline";
    else if (Preferences::GetInt(K::TypeGame) == K::OnlineRandom)
        scene = "GameplayOnline";
    else if (Preferences::GetInt(K::TypeGame) == K::OnlinePrivate)
        scene = "GameplayOnlinePrivate";
    // A stored mode that leads nowhere would take the energy and stay in the menu.
    if (scene.empty()) {
        LogWarning("MainMenu: the stored mode (" + std::to_string(Preferences::GetInt(K::TypeGame)) + ", \"" +
                   Preferences::GetString(K::ModeGame) + "\") leads into no match; no energy is spent.");
        if (SoundManager::Instance) SoundManager::Instance->PlayClickWrong();
        return;
    }
    if (!SceneRegistered(scene)) {
        Log("MainMenu: the scene \"" + scene + "\" is not in this build yet; \"GameplayOffline\" is shown instead.");
        scene = "GameplayOffline";
    }
    // Both refusals above return before this point and cost nothing. With 15 stored, 14 stay and
    // the entry mark becomes 1; a menu start that still finds the mark clears it without giving
    // the energy back.
    Preferences::SetInt(K::Energy, Preferences::GetInt(K::Energy) - 1);
    Preferences::SetInt(K::EnergyOfEntry, 1);
    if (ticketText) ticketText->text = std::to_string(Preferences::GetInt(K::Energy));
    TranstationEndScene(kFadeSeconds, scene);
    Click();
}

void MainMenu::ShowPanelSetting() { ShowPanel(panelSetting_Android); }
void MainMenu::ShowPanelMoreGame() { ShowPanel(panelMoreGame); }
void MainMenu::ShowPanelNamePlayer() { ShowPanel(panelNamePlayer); }
void MainMenu::ShowPanelEnergy() { ShowPanel(panelEnergy); }

void MainMenu::WatchAdToGetEnergy() {
    Preferences::SetInt(K::VideoAdRewarded, K::RewardEnergy);
    if (AdManager::Instance) AdManager::Instance->ShowRewardAdNormal();
}

void MainMenu::UpdateMainMenuUI() {
    const int seats = Preferences::GetInt(K::MaxPlayer);
    if (seats >= 2 && seats <= 4) TintSeatButtons(seats - 2);
    const int type = Preferences::GetInt(K::TypeGame);
    // A stored type without a button leaves the sprites as they are instead of deselecting every
    // mode.
    if (type >= 0 && type < static_cast<int>(listButtonModeGame.size()))
        for (int i = 0; i < static_cast<int>(listButtonModeGame.size()); ++i)
            if (listButtonModeGame[i])
                if (Image* img = listButtonModeGame[i]->GetComponent<Image>())
                    img->sprite = i == type ? selectedBackground : normalBackground;
    Click();
}

void MainMenu::TranstationStartScene(float time) {
    StopRoutine(&cTranstation);
    cTranstation = StartRoutine(HandleTranstationStartScene(time));
}

void MainMenu::TranstationEndScene(float time, std::string nameScene) {
    StopRoutine(&cTranstation);
    cTranstation = StartRoutine(HandleTranstationEndScene(time, std::move(nameScene)));
}

Routine MainMenu::HandleTranstationStartScene(float time) {
    if (!bgTranstation) co_return;
    bgTranstation->SetEnabled(true);
    bgTranstation->color = Color{0, 0, 0, 1};
    float t = 0;
    co_await NextFrame();
    // With the 2 s that Start passes, 0.5 s of game time gives an alpha of 0.75. The clamp makes
    // the last step exactly 0, which ends the loop. The overlay is tested again after each wait
    // because it can be gone by then.
    while (bgTranstation && bgTranstation->color.a > 0) {
        t += Time::deltaTime();
        bgTranstation->color.a = 1 - Mathf::Clamp01(t / time);
        co_await NextFrame();
    }
    if (bgTranstation) bgTranstation->SetEnabled(false);
}

Routine MainMenu::HandleTranstationEndScene(float time, std::string nameScene) {
    if (!bgTranstation) co_return;
    bgTranstation->SetEnabled(true);
    bgTranstation->color = Color{0, 0, 0, 0};
    // The overlay catches presses while the menu fades out: a second tap on play would spend
    // a second energy.
    bgTranstation->raycastTarget = true;
    float t = 0;
    co_await NextFrame();
    // Clamp01 gives exactly 1 once t reaches time, so the comparison with 1 ends the loop. The
    // scene name is a by-value parameter kept in the coroutine's own frame, so it is still valid
    // after the waits.
    while (bgTranstation && bgTranstation->color.a != 1) {
        t += Time::deltaTime();
        bgTranstation->color.a = Mathf::Clamp01(t / time);
        co_await NextFrame();
    }
    SceneManager::LoadScene(nameScene);
}

}  // namespace vex
