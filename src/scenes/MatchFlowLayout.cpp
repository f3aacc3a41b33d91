#include "scenes/MatchFlowLayout.h"

#include <string>

#include "match/GameManager.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "scenes/RewardedAdControls.h"
#include "scenes/SceneBuilder.h"
#include "scenes/SettingPanelLayout.h"
#include "settings/Setting.h"

namespace vex {

namespace {

// A hidden panel with a label child "Text"; the panel is shown and hidden around the label.
Text* StatusPanel(const SceneBuilder& make, const char* name, GameObject* parent, Vector2 pos, Vector2 size,
                  float fontSize) {
    // No raycast: never in the way of the table.
    GameObject* panel = make.ImageRect(name, parent, pos, size, "panel-status", false);
    Text* t = make.Label("Text", panel, {0, 0}, size, "", fontSize);
    t->bold = true;
    panel->SetActive(false);
    return t;
}

// The end panel's control of this name, made if the panel does not have it yet.
Button* EndPanelButton(const SceneBuilder& make, GameObject* endGameUI, const char* name, Vector2 pos, Vector2 size,
                       const char* sprite, const char* text) {
    if (GameObject* existing = endGameUI->FindChild(name)) {
        if (Button* b = existing->GetComponent<Button>()) return b;
        return existing->AddComponent<Button>();
    }
    return make.ImageButton(name, endGameUI, pos, size, sprite, text, SceneBuilder::kLeastText);
}

}  // namespace

GameManager* MatchFlowLayout::Build(Engine& e, bool online, GameObject* endGameUI) {
    const SceneBuilder make(e);
    GameObject* controller = e.CreateObject("GameManager");
    Ref<GameManager> gm = controller->AddComponent<GameManager>();
    controller->AddComponent<Setting>();
    gm->statusNetwork = online ? GameManager::StatusNetwork::Online : GameManager::StatusNetwork::Offline;
    gm->statusGame = online ? GameManager::StatusGame::Nothing : GameManager::StatusGame::Start;

    GameObject* ui = make.Rect("GameUI", nullptr, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    // The mode title: between the seat names above the table, clear of both.
    gm->timeSearchingText = StatusPanel(make, "TimeSearching", ui, {0, 470}, {500, 100}, 48);
    // The banners lie over the table, below the seat names beside it.
    // Wide enough for "SEARCHING FOR PLAYER [1/2] . . ." on one line at its size (the online
    // search sets it): a narrower banner squeezed the words into a condensed look past its ends.
    // Online it first says how the connection stands ("Connecting To Master Server . . ."):
    // at the search line's size, on one line.
    gm->statusNetworkText = StatusPanel(make, "StatusNetwork", ui, {0, 140}, {1000, 180}, online ? 48 : 96);
    gm->statusEndGameText = StatusPanel(make, "StatusEndGame", ui, {0, 140}, {640, 180}, 96);

    // Leaving a match under way asks first: the match would be lost. Before play begins (the
    // entry comes back) and after the end nothing is lost, and the exit is at once.
    GameObject* ask = make.Rect("PanelLeave", ui, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    ask->AddComponent<Image>()->color = Color{0, 0, 0, 0.6f};
    make.ImageRect("Window", ask, {0, 40}, {820, 620}, "panel-window", true);
    make.Label("Title", ask, {0, 220}, {720, 100}, "LEAVE THE MATCH?", 56)->bold = true;
    make.Label("Text", ask, {0, 100}, {720, 80}, "This match will be lost.", SceneBuilder::kLeastText);
    Ref<GameObject> askRef = ask;
    Button* stay =
        make.ImageButton("ButtonStay", ask, {-170, -120}, {300, 130}, "button-play", "STAY", SceneBuilder::kLeastText);
    stay->onClick.AddListener([askRef] {
        if (askRef) askRef->SetActive(false);
    });
    Button* go =
        make.ImageButton("ButtonLeave", ask, {170, -120}, {300, 130}, "button-keep", "LEAVE", SceneBuilder::kLeastText);
    go->onClick.AddListener([gm] {
        if (gm) gm->ExitGame();
    });
    ask->SetActive(false);

    // Every way out of a match under way goes through the same question.
    auto askOrLeave = [gm, askRef] {
        if (!gm) return;
        if (gm->statusGame == GameManager::StatusGame::Playing && askRef)
            askRef->SetActive(true);
        else
            gm->ExitGame();
    };
    Button* exit = make.ImageButton("ButtonExitGame", ui, {-430, 850}, {150, 150}, "button-exit");
    exit->onClick.AddListener(askOrLeave);
    gm->buttonExitGame = exit->gameObject();
    Button* setting = make.ImageButton("ButtonSetting", ui, {430, 850}, {150, 150}, "button-setting");
    setting->onClick.AddListener([gm] {
        if (gm) gm->ShowPanelSetting();
    });

    // The in-match settings panel: opening it pauses an offline match (its fade-in runs on real
    // time); its exit asks first like the exit control, and the question lies over it.
    SettingPanelLayout::Objects settings = SettingPanelLayout::Build(e, ui, "RESUME");
    Button* leave = make.ImageButton("ButtonExit", settings.panel, {220, SettingPanelLayout::kCloseY}, {400, 140},
                                     "button", "MAIN MENU", 48);
    leave->onClick.AddListener(askOrLeave);
    gm->panelSetting = settings.panel;

    if (endGameUI) {
        Button* again =
            EndPanelButton(make, endGameUI, "ButtonPlayAgain", {0, -560}, {520, 130}, "button-play", "PLAY AGAIN");
        again->onClick.AddListener([gm] {
            if (gm) gm->RestartOrNextLevelGame();
        });
        Button* home = EndPanelButton(make, endGameUI, "ButtonExit", {-250, -720}, {420, 130}, "button", "MENU");
        home->onClick.AddListener([gm] {
            if (gm) gm->ExitGame();
        });
        Button* more =
            EndPanelButton(make, endGameUI, "ButtonContinue", {250, -720}, {420, 130}, "button-ad", "CONTINUE");
        more->onClick.AddListener([gm] {
            if (gm) gm->WatchAdToContinue();
        });
        RewardedAdControls::Attach(make, more);
    }

    // Over the table, the buttons and the end panel's controls; under the fade.
    ask->SetAsLastSibling();

    // The scene fade lies over everything and lets presses through.
    gm->bgTranstation = make.SceneFade(ui);
    return gm;
}

}  // namespace vex
