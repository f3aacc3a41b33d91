#include "frontend/MainMenu.h"

#include "ads/AdManager.h"
#include "audio/SoundManager.h"
#include "keys/StoredKeys.h"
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
}  // namespace

void MainMenu::Awake() { Instance = this; }

void MainMenu::Start() {
    Time::SetTargetFrameRate(60);
    Time::SetTimeScale(1);
    // Inactive in the scene: activating it once lets it register and hide itself again.
    if (panelRewardNotice) panelRewardNotice->SetActive(true);
    K::RunFirstRun(K::FirstElo);
    if (namePlayerText) namePlayerText->text = Preferences::GetString(K::NamePlayer);
    if (eloText) eloText->text = std::to_string(Preferences::GetInt(K::Elo));
    if (ticketText) ticketText->text = std::to_string(Preferences::GetInt(K::Energy));
    AdManager::menuTicketText = ticketText;
    UpdateMainMenuUI();
    if (trophyText) trophyText->text = std::to_string(Preferences::GetInt(K::Trophy));
    TranstationStartScene(2);
    if (AdManager::Instance) AdManager::Instance->RequestRewardAdNormal();
}

void MainMenu::WatchAdToGetEnergy() {
    Preferences::SetInt(K::VideoAdRewarded, K::RewardEnergy);
    if (AdManager::Instance) AdManager::Instance->ShowRewardAdNormal();
}

void MainMenu::ButtonClickModeGame(int type) {
    Preferences::SetInt(K::TypeGame, type);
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
        Preferences::SetInt(K::MaxPlayer, type + 2);
    }
    Click();
}

void MainMenu::ButtonClickPlay() {
    // Only the quick match is offered so far.
    ButtonClickModeGame(K::QuickMatch);
    ButtonEnterToGameplay();
}

void MainMenu::ButtonEnterToGameplay() {
    if (Preferences::GetInt(K::Energy) <= 0) {
        if (SoundManager::Instance) SoundManager::Instance->PlayClickWrong();
        return;
    }
    Preferences::SetInt(K::Energy, Preferences::GetInt(K::Energy) - 1);
    if (ticketText) ticketText->text = std::to_string(Preferences::GetInt(K::Energy));
    if (Preferences::GetString(K::ModeGame) == "Offline")
        TranstationEndScene(2, "GameplayOffline");
    else if (Preferences::GetInt(K::TypeGame) == K::OnlineRandom)
        TranstationEndScene(2, "GameplayOnline");
    else if (Preferences::GetInt(K::TypeGame) == K::OnlinePrivate)
        TranstationEndScene(2, "GameplayOnlinePrivate");
    Click();
}

void MainMenu::UpdateMainMenuUI() {
    const int seats = Preferences::GetInt(K::MaxPlayer);
    if (seats >= 2 && seats <= 4) TintSeatButtons(seats - 2);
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
    float t = 0;
    co_await NextFrame();
    while (bgTranstation && bgTranstation->color.a != 1) {
        t += Time::deltaTime();
        bgTranstation->color.a = Mathf::Clamp01(t / time);
        co_await NextFrame();
    }
    SceneManager::LoadScene(nameScene);
}

}  // namespace vex
