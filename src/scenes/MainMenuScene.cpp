#include "scenes/MainMenuScene.h"

#include <string>

#include "frontend/MainMenu.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "scenes/SceneControllers.h"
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

Button* ButtonWithLabel(Engine& e, const char* name, GameObject* parent, Vector2 pos, Vector2 size, const char* sprite,
                        std::string text, float fontSize)
{
    GameObject* g = Rect(e, name, parent, pos, size);
    g->AddComponent<Image>()->sprite = sprite;
    auto* b = g->AddComponent<Button>();
    Label(e, "Text", g, {0, 0}, size, std::move(text), fontSize);
    return b;
}

}  // namespace

void MainMenuScene::Build(Engine& e)
{
    SceneControllers::Build(e);

    GameObject* canvas = Rect(e, "Canvas", nullptr, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    canvas->AddComponent<Image>()->sprite = "menu-background";
    Label(e, "Title", canvas, {0, 640}, {900, 160}, "VEXOLUNE", 110)->bold = true;
    Text* name = Label(e, "NamePlayer", canvas, {0, 860}, {600, 60}, "", 40);
    Text* elo = Label(e, "Elo", canvas, {-360, 860}, {240, 60}, "", 40);
    Text* energy = Label(e, "Energy", canvas, {360, 860}, {240, 60}, "", 40);
    Text* trophy = Label(e, "Trophy", canvas, {0, 780}, {300, 50}, "", 34);

    Ref<MainMenu> menu;
    GameObject* controller = e.CreateObject("MainMenu");
    menu = controller->AddComponent<MainMenu>();
    controller->AddComponent<Setting>();
    menu->namePlayerText = name;
    menu->eloText = elo;
    menu->ticketText = energy;
    menu->trophyText = trophy;

    Label(e, "SeatsTitle", canvas, {0, 120}, {700, 60}, "PLAYERS", 44);
    GameObject* seats = Rect(e, "NumberOfPlayers", canvas, {0, 0}, {900, 160});
    for (int i = 0; i < 3; ++i) {
        const std::string label = std::to_string(i + 2);
        const std::string objectName = "Button" + label;
        Button* b = ButtonWithLabel(e, objectName.c_str(), seats, {-280.0f + 280.0f * i, 0}, {220, 140}, "button-round",
                                    label, 64);
        b->onClick.AddListener([menu, i] {
            if (menu) menu->ButtonSetNumberOfPlayers(i);
        });
        menu->listButtonNumberOfPlayers.push_back(b);
    }
    Button* play = ButtonWithLabel(e, "ButtonPlay", canvas, {0, -320}, {640, 180}, "button-play", "QUICK MATCH", 64);
    play->onClick.AddListener([menu] {
        if (menu) menu->ButtonClickPlay();
    });

    GameObject* fade = Rect(e, "Transtation", canvas, {0, 0}, {Engine::kStageWidth, Engine::kStageHeight});
    auto* black = fade->AddComponent<Image>();
    black->color = Color::black();
    black->raycastTarget = false;
    menu->bgTranstation = black;
}

}  // namespace vex
