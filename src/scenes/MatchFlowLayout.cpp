#include "scenes/MatchFlowLayout.h"

#include <string>

#include "frontend/UIPanel.h"
#include "match/GameManager.h"
#include "platform/Animator.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "settings/Setting.h"

namespace vex {

namespace {

GameObject* Rect(Engine& e, const char* name, GameObject* parent, Vector2 pos, Vector2 size)
{
    GameObject* g = e.CreateObject(name, parent);
    g->transform().SetAnchoredPosition(pos);
    g->transform().sizeDelta = size;
    return g;
}

Text* Label(Engine& e, const char* name, GameObject* parent, Vector2 pos, Vector2 size, std::string text, float fontSize)
{
    auto* t = Rect(e, name, parent, pos, size)->AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    return t;
}

// A hidden panel with a label child "Text"; the panel is shown and hidden around the label.
Text* StatusPanel(Engine& e, const char* name, GameObject* parent, Vector2 pos, Vector2 size, float fontSize)
{
    GameObject* panel = Rect(e, name, parent, pos, size);
    auto* img = panel->AddComponent<Image>();
    img->sprite = "panel-status";
    img->raycastTarget = false;  // never in the way of the table
    Text* t = Label(e, "Text", panel, {0, 0}, size, "", fontSize);
    t->bold = true;
    panel->SetActive(false);
    return t;
}

Button* ImageButton(Engine& e, const char* name, GameObject* parent, Vector2 pos, Vector2 size, const char* sprite,
                    const char* text = nullptr, float fontSize = 48)
{
    GameObject* g = Rect(e, name, parent, pos, size);
    g->AddComponent<Image>()->sprite = sprite;
    auto* b = g->AddComponent<Button>();
    if (text) Label(e, "Text", g, {0, 0}, size, text, fontSize);
    return b;
}

// The end panel's control of this name, made if the panel does not have it yet.
Button* EndPanelButton(Engine& e, GameObject* endGameUI, const char* name, Vector2 pos, const char* sprite,
                       const char* text)
{
    if (GameObject* existing = endGameUI->FindChild(name)) {
        if (Button* b = existing->GetComponent<Button>()) return b;
        return existing->AddComponent<Button>();
    }
    return ImageButton(e, name, endGameUI, pos, {300, 130}, sprite, text, 44);
}

}  // namespace

GameManager* MatchFlowLayout::Build(Engine& e, bool online, GameObject* endGameUI)
{
    GameObject* controller = e.CreateObject("GameManager");
    Ref<GameManager> gm = controller->AddComponent<GameManager>();
    controller->AddComponent<Setting>();
    gm->statusNetwork = online ? GameManager::StatusNetwork::Online : GameManager::StatusNetwork::Offline;
    gm->statusGame = online ? GameManager::StatusGame::Nothing : GameManager::StatusGame::Start;

    GameObject* ui = Rect(e, "GameUI", nullptr, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    gm->timeSearchingText = StatusPanel(e, "TimeSearching", ui, {0, 420}, {760, 110}, 48);
    gm->statusNetworkText = StatusPanel(e, "StatusNetwork", ui, {0, 200}, {760, 220}, 96);
    gm->statusEndGameText = StatusPanel(e, "StatusEndGame", ui, {0, 200}, {760, 220}, 96);

    Button* exit = ImageButton(e, "ButtonExitGame", ui, {-430, 850}, {150, 150}, "button-exit");
    exit->onClick.AddListener([gm] {
        if (gm) gm->ExitGame();
    });
    gm->buttonExitGame = exit->gameObject();
    Button* setting = ImageButton(e, "ButtonSetting", ui, {430, 850}, {150, 150}, "button-setting");
    setting->onClick.AddListener([gm] {
        if (gm) gm->ShowPanelSetting();
    });

    // The in-match settings panel: opening it pauses an offline match, so its fade-in runs on
    // real time; closing restores the time scale first, so the fade-out runs on game time.
    GameObject* panel = Rect(e, "PanelSetting", ui, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    auto* dim = panel->AddComponent<Image>();
    dim->color = Color{0, 0, 0, 0.6f};
    panel->AddComponent<CanvasGroup>();
    auto* anim = panel->AddComponent<Animator>();
    AnimationState in = AnimationState::Fade("Fade-in", 0, 1, 0.3f);
    in.unscaledTime = true;
    anim->AddState(in);
    anim->AddState(AnimationState::Fade("Fade-out", 1, 0, UIPanel::kCloseSeconds));
    Ref<UIPanel> closer = panel->AddComponent<UIPanel>();
    GameObject* window = Rect(e, "Window", panel, {0, 0}, {820, 820});
    window->AddComponent<Image>()->sprite = "panel-window";
    Label(e, "Title", panel, {0, 300}, {700, 100}, "SETTINGS", 64)->bold = true;
    Button* close = ImageButton(e, "ButtonClose", panel, {0, 40}, {520, 140}, "button", "RESUME", 52);
    close->onClick.AddListener([closer] {
        if (closer) closer->ClosePanel();
    });
    Button* leave = ImageButton(e, "ButtonExit", panel, {0, -160}, {520, 140}, "button", "MAIN MENU", 52);
    leave->onClick.AddListener([gm] {
        if (gm) gm->ExitGame();
    });
    panel->SetActive(false);
    gm->panelSetting = panel;

    if (endGameUI) {
        Button* again = EndPanelButton(e, endGameUI, "ButtonPlayAgain", {0, -620}, "button-play", "PLAY AGAIN");
        again->onClick.AddListener([gm] {
            if (gm) gm->RestartOrNextLevelGame();
        });
        Button* home = EndPanelButton(e, endGameUI, "ButtonExit", {-330, -620}, "button", "MENU");
        home->onClick.AddListener([gm] {
            if (gm) gm->ExitGame();
        });
        Button* more = EndPanelButton(e, endGameUI, "ButtonContinue", {330, -620}, "button-ad", "CONTINUE");
        more->onClick.AddListener([gm] {
            if (gm) gm->WatchAdToContinue();
        });
    }

    // The scene fade lies over everything and lets presses through.
    GameObject* fade = Rect(e, "Transtation", ui, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    auto* black = fade->AddComponent<Image>();
    black->color = Color::black();
    black->raycastTarget = false;
    gm->bgTranstation = black;
    return gm;
}

}  // namespace vex
