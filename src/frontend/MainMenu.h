#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/EngineRef.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Text.h"

namespace vex {

// The main menu controller: the four modes, the seat count, the play control that spends one
// energy and fades into the match, the side panels, and the settling of the league round that
// the last league match decided. Everything it shows comes from the preference store, so every
// visit of the scene runs the whole start-up again.
class MainMenu : public ComponentOf<MainMenu> {
public:
    static inline EngineRef<MainMenu> Instance;

    // Leaves the multiplayer service when a client is connected; installed by online play (the
    // menu cannot reach it from below). Unset: nothing to leave.
    static inline std::function<void()> DisconnectFromService;

    Ref<GameObject> moreGameButton, popupAds, contactAndroid, contactIOS;
    Ref<GameObject> panelSetting_Android, panelNamePlayer, panelMoreGame, panelRateGame, panelLeague;
    Ref<GameObject> panelVictory, panelStopTheGame;
    // Opened when there is no energy left on the league path, and the reward notice of the ads.
    Ref<GameObject> panelEnergy, panelRewardNotice;
    Ref<Text> eloText, namePlayerText, ticketText, trophyText;
    std::string selectedBackground, normalBackground;    // sprites of the mode buttons
    std::vector<Ref<Button>> listButtonModeGame;         // by "TypeGame" 0..3
    std::vector<Ref<Button>> listButtonNumberOfPlayers;  // 2, 3 and 4 seats
    Ref<Image> bgTranstation;

    static constexpr Color kSeatHighlight{1, 0.25490198f, 0.3372549f, 1};
    static constexpr Color kSeatNormal{0.25882354f, 0.25882354f, 0.25882354f, 1};
    static constexpr int kLeagueRounds = 5;
    static constexpr int kRateEveryMatches = 6;
    static constexpr float kFadeSeconds = 2;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ButtonClickModeGame(int type);
    void ButtonSetNumberOfPlayers(int type);
    void ButtonClickPlay();
    void ShowPanelLeague();
    void ButtonEnterToGameplay();
    void ShowPanelSetting();
    void ShowPanelMoreGame();
    void ShowPanelNamePlayer();
    void ShowPanelEnergy();
    void WatchAdToGetEnergy();
    void UpdateMainMenuUI();
    void TranstationStartScene(float time);
    void TranstationEndScene(float time, std::string nameScene);

    Routine HandleTranstationStartScene(float time);
    Routine HandleTranstationEndScene(float time, std::string nameScene);
    RoutineHandle cTranstation;

    // Opens a panel: shows it, plays its "Fade-in" from the start and the click sound.
    void ShowPanel(GameObject* panel);
    // The same without the sound.
    static void ShowWithFadeIn(GameObject* panel);

private:
    void TintSeatButtons(int index);
    void EvaluateLeague();
    void ResetLeague();
    void ShowStoredLabels();
};

}  // namespace vex
