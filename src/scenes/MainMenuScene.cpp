#include "scenes/MainMenuScene.h"

#include <string>

#include "frontend/MainMenu.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "scenes/RewardedAdControls.h"
#include "scenes/SceneBuilder.h"
#include "scenes/SceneControllers.h"
#include "settings/Setting.h"

namespace vex {

void MainMenuScene::Build(Engine& e) {
    SceneControllers::Build(e);
    const SceneBuilder make(e);

    GameObject* canvas =
        make.ImageRect("Canvas", nullptr, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight}, "menu-background", true);
    make.Label("Title", canvas, {0, 640}, {900, 160}, "VEXOLUNE", 110)->bold = true;
    Text* name = make.Label("NamePlayer", canvas, {0, 860}, {600, 60}, "", 40);
    Text* elo = make.Label("Elo", canvas, {-360, 860}, {240, 60}, "", 40);
    Text* energy = make.Label("Energy", canvas, {360, 860}, {240, 60}, "", 40);
    Text* trophy = make.Label("Trophy", canvas, {0, 780}, {300, 50}, "", 34);

    Ref<MainMenu> menu;
    GameObject* controller = e.CreateObject("MainMenu");
    menu = controller->AddComponent<MainMenu>();
    controller->AddComponent<Setting>();
    menu->namePlayerText = name;
    menu->eloText = elo;
    menu->ticketText = energy;
    menu->trophyText = trophy;

    make.Label("SeatsTitle", canvas, {0, 120}, {700, 60}, "PLAYERS", 44);
    GameObject* seats = make.Rect("NumberOfPlayers", canvas, {0, 0}, {900, 160});
    for (int i = 0; i < 3; ++i) {
        const std::string label = std::to_string(i + 2);
        const std::string objectName = "Button" + label;
        Button* b =
            make.ImageButton(objectName, seats, {-280.0f + 280.0f * i, 0}, {220, 140}, "button-round", label, 64);
        b->onClick.AddListener([menu, i] {
            if (menu) menu->ButtonSetNumberOfPlayers(i);
        });
        menu->listButtonNumberOfPlayers.push_back(b);
    }
    Button* play = make.ImageButton("ButtonPlay", canvas, {0, -320}, {640, 180}, "button-play", "QUICK MATCH", 64);
    play->onClick.AddListener([menu] {
        if (menu) menu->ButtonClickPlay();
    });

    menu->panelRewardNotice = RewardedAdControls::BuildRewardNotice(make, canvas);
    menu->bgTranstation = make.SceneFade(canvas);
}

}  // namespace vex
