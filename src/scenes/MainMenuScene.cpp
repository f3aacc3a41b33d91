/*
 * Lays out the main menu on one canvas and wires it to a single MainMenu component, which receives
 * the labels, buttons and panels it has to work with as the code goes down the stage. Presses
 * travel from a button's listener to a MainMenu method; no menu state is kept here. Order matters:
 * the mode and seat buttons must be in the menu's lists before AnimationUI takes them by index,
 * and MenuPanels must have built its panels before the skins and settings buttons can be finished.
 * Objects made later lie over earlier ones, so the reward notice and the fade come last.
 */
#include "scenes/MainMenuScene.h"

#include <string>

#include "frontend/AnimationUI.h"
#include "frontend/MainMenu.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "scenes/MenuPanels.h"
#include "scenes/RewardedAdControls.h"
#include "scenes/SceneBuilder.h"
#include "scenes/SceneControllers.h"
#include "settings/Setting.h"

namespace vex {

namespace {

// The two text lines of one mode tile. The position in kModes is the number passed to
// ButtonClickModeGame, so reordering the rows changes which mode a tile starts.
struct Mode {
    const char* title;
    const char* detail;
};
// By "TypeGame".
constexpr Mode kModes[] = {
    {"LEAGUE", "WIN A TROPHY"},
    {"QUICK MATCH", "YOU VS CPU"},
    {"ONLINE", "4 PLAYERS"},
    {"PRIVATE ROOM", "PLAY FRIENDS"},
};

constexpr Color kSoftText{0.78f, 0.83f, 1, 1};

// Returns its argument so that it can wrap a Label call inside a larger expression. The label must
// exist, as it is not tested.
Text* Bold(Text* t) {
    t->bold = true;
    return t;
}

template <class F>
void OnClick(Button* b, F f) {
    b->onClick.AddListener(std::move(f));
}

// A chip with an icon on its left and a value label; returns the label.
Text* Chip(const SceneBuilder& make, const std::string& name, GameObject* parent, Vector2 pos, Vector2 size,
           const std::string& icon, const std::string& caption) {
    GameObject* chip = make.ImageRect(name, parent, pos, size, "menu-chip");
    // a small icon at the left leaves the caption the room of its word at the least size
    make.ImageRect("Icon", chip, {-size.x / 2 + 50, 0}, {70, 70}, icon);
    // The caption and value share the space right of the icon. For a 390 wide chip the icon covers
    // x -180 to -110 and the text, 280 wide around 35, covers -105 to 175, which leaves 20 units
    // before the right edge.
    const float textX = 35, textW = size.x - 110;
    // Starts empty, because the caller hands this label to the menu as the place for the number.
    Text* value = Bold(make.Label("Value", chip, {textX, 20}, {textW, 60}, "", 52));
    make.Label("Caption", chip, {textX, -32}, {textW, 50}, caption, SceneBuilder::kLeastText)->color = kSoftText;
    return value;
}

}  // namespace

// The listeners hold the menu through a Ref and test it before the call, so a press that comes
// when the menu is gone does nothing.
void MainMenuScene::Build(Engine& e) {
    SceneControllers::Build(e);
    const SceneBuilder make(e);

    GameObject* canvas =
        make.ImageRect("Canvas", nullptr, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight}, "menu-background", true);
    GameObject* controller = e.CreateObject("MainMenu");
    Ref<MainMenu> menu = controller->AddComponent<MainMenu>();
    controller->AddComponent<Setting>();
    // The tiles below are made with the normal sprite, so none looks chosen until the menu puts
    // the selected one on a tile.
    menu->selectedBackground = "menu-mode-selected";
    menu->normalBackground = "menu-mode";

    // The player: tapping the name plate renames.
    Button* plate = make.ImageButton("ButtonNamePlayer", canvas, {-150, 830}, {700, 170}, "menu-plate");
    make.ImageRect("Logo", plate->gameObject(), {-265, 0}, {130, 130}, "icon-my-logo");
    menu->namePlayerText = Bold(make.Label("NamePlayer", plate->gameObject(), {40, 22}, {470, 70}, "", 50));
    make.Label("Edit", plate->gameObject(), {40, -40}, {470, 50}, "TAP TO RENAME", SceneBuilder::kLeastText)->color =
        kSoftText;
    OnClick(plate, [menu] {
        if (menu) menu->ShowPanelNamePlayer();
    });
    Button* setting = make.ImageButton("ButtonSetting", canvas, {420, 830}, {160, 160}, "button-setting");
    OnClick(setting, [menu] {
        if (menu) menu->ShowPanelSetting();
    });

    menu->eloText = Chip(make, "Elo", canvas, {-343, 640}, {390, 130}, "icon-elo", "RATING");
    menu->trophyText = Chip(make, "Trophy", canvas, {52, 640}, {390, 130}, "icon-trophy", "TROPHIES");
    // Its listener is added further down, once the skin chooser exists.
    Button* skins = make.ImageButton("ButtonSkins", canvas, {397, 640}, {270, 150}, "button", "SKINS", 50);

    Bold(make.Label("Title", canvas, {0, 455}, {1000, 150}, "VEXOLUNE", 124));

    GameObject* modes = make.Rect("ModeGame", canvas, {0, 170}, {1040, 460});
    for (int i = 0; i < 4; ++i) {
        // Fills a two by two grid row by row: 0 lands at (-258, 115), 1 at (258, 115), 2 at (-258,
        // -115) and 3 at (258, -115). With tiles of 500 by 210 this leaves gaps of 16 across and
        // 20 down.
        const Vector2 pos{i % 2 == 0 ? -258.0f : 258.0f, i < 2 ? 115.0f : -115.0f};
        Button* b = make.ImageButton("Mode" + std::to_string(i), modes, pos, {500, 210}, "menu-mode");
        // clear of the chosen tile's tick in its top right corner
        Bold(make.Label("Title", b->gameObject(), {0, 18}, {480, 80}, kModes[i].title, 52));
        make.Label("Detail", b->gameObject(), {0, -52}, {470, 54}, kModes[i].detail, SceneBuilder::kLeastText)->color =
            kSoftText;
        OnClick(b, [menu, i] {
            if (menu) menu->ButtonClickModeGame(i);
        });
        menu->listButtonModeGame.push_back(b);
    }

    make.Label("SeatsTitle", canvas, {0, -122}, {1000, 116}, "PLAYERS IN QUICK MATCH\nAND PRIVATE ROOM",
               SceneBuilder::kLeastText)
        ->color = kSoftText;
    GameObject* seats = make.Rect("NumberOfPlayers", canvas, {0, -260}, {900, 160});
    for (int i = 0; i < 3; ++i) {
        // The label shows the seat count while the listener passes the index: the buttons 2, 3 and
        // 4 send 0, 1 and 2.
        const std::string label = std::to_string(i + 2);
        Button* b =
            make.ImageButton("Button" + label, seats, {-280.0f + 280.0f * i, 0}, {230, 150}, "button-round", label, 72);
        Bold(b->gameObject()->GetComponentInChildren<Text>(true));
        OnClick(b, [menu, i] {
            if (menu) menu->ButtonSetNumberOfPlayers(i);
        });
        menu->listButtonNumberOfPlayers.push_back(b);
    }

    // The energy sits on the play control it pays for.
    Button* play = make.ImageButton("ButtonPlay", canvas, {-60, -560}, {780, 230}, "button-play");
    // Kept left of centre for the energy badge: the word's box ends at x 110 and the badge begins
    // at 120.
    Bold(make.Label("Text", play->gameObject(), {-110, 0}, {440, 130}, "PLAY", 96));
    GameObject* cost = make.ImageRect("Energy", play->gameObject(), {235, 0}, {230, 150}, "menu-energy-badge");
    make.ImageRect("Icon", cost, {-60, 0}, {90, 90}, "icon-energy");
    menu->ticketText = Bold(make.Label("Value", cost, {40, 0}, {130, 90}, "", 64));
    Button* more = make.ImageButton("ButtonEnergy", canvas, {430, -560}, {160, 160}, "button-plus");
    OnClick(more, [menu] {
        if (menu) menu->ShowPanelEnergy();
    });
    // Fixed text that is not read from the rule charging the energy, so a new price has to be
    // written here too.
    make.Label("Cost", canvas, {0, -720}, {900, 54}, "EACH MATCH COSTS 1 ENERGY", SceneBuilder::kLeastText)->color =
        kSoftText;
    OnClick(play, [menu] {
        if (menu) menu->ButtonClickPlay();
    });

    Button* moreGames =
        make.ImageButton("ButtonMoreGame", canvas, {0, -850}, {480, MenuPanels::kMinTap}, "button", "MORE GAMES", 46);
    OnClick(moreGames, [menu] {
        if (menu) menu->ShowPanelMoreGame();
    });
    // This button and the two contact lines below take up the same strip at the bottom. The menu
    // gets each as an object of its own, and showing the button together with a contact line would
    // make them overlap.
    menu->moreGameButton = moreGames->gameObject();
    Text* contact = make.Label("Contact", canvas, {0, -880}, {900, 54}, "\xC2\xA9 VEXOLUNE", SceneBuilder::kLeastText);
    contact->color = kSoftText;
    menu->contactAndroid = contact->gameObject();
    menu->contactIOS =
        make.Label("ContactIOS", canvas, {0, -880}, {900, 54}, "\xC2\xA9 VEXOLUNE", SceneBuilder::kLeastText)
            ->gameObject();

    // The builder is a local that ends with this function, so what a listener needs later is
    // copied out of it. Build has to run before the chooser is fetched and before the settings
    // panel is tested below.
    MenuPanels panels(e, make, menu, canvas);
    panels.Build();
    Ref<GameObject> chooser = panels.skins();
    OnClick(skins, [menu, chooser] {
        if (menu && chooser) menu->ShowPanel(chooser.get());
    });

    // A settings control that opens nothing would look broken: it shows once the scene has the panel.
    setting->gameObject()->SetActive(static_cast<bool>(menu->panelSetting_Android));

    // Every menu button pulses when pressed.
    auto* motion = controller->AddComponent<AnimationUI>();
    motion->startButton = play->gameObject();
    // The indices follow the order of kModes: league, quick match, online, private room. The loop
    // above must have filled the list, since the entries are used without a check.
    motion->levelModeButton = menu->listButtonModeGame[0]->gameObject();
    motion->customButton = menu->listButtonModeGame[1]->gameObject();
    motion->pvpButton = menu->listButtonModeGame[2]->gameObject();
    motion->privateButton = menu->listButtonModeGame[3]->gameObject();
    motion->settingButton = setting->gameObject();
    motion->moreGameButton = moreGames->gameObject();
    // These names count buttons, not seats: button 1 is the one labelled 2.
    motion->numberOfPlayerButton1 = menu->listButtonNumberOfPlayers[0]->gameObject();
    motion->numberOfPlayerButton2 = menu->listButtonNumberOfPlayers[1]->gameObject();
    motion->numberOfPlayerButton3 = menu->listButtonNumberOfPlayers[2]->gameObject();

    // Over every panel: it answers the energy panel's advertisement.
    menu->panelRewardNotice = RewardedAdControls::BuildRewardNotice(make, canvas);
    // Made last so that it covers the reward notice as well.
    menu->bgTranstation = make.SceneFade(canvas);
}

}  // namespace vex
