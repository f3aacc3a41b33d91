#pragma once

#include <string>

#include "platform/Ref.h"
#include "platform/Vector2.h"

namespace vex {

class Button;
class Engine;
class GameObject;
class MainMenu;
class SceneBuilder;
class Text;

// The panels of the "MainMenu" scene: settings, league, player name, skins, custom value, energy, the
// victory and stop panels, and the store pieces (rating prompt, more games, cross-promotion). Each lies over the whole
// stage on a dim that catches presses, fades in and out, and closes through its UIPanel.
class MenuPanels {
public:
    MenuPanels(Engine& engine, const SceneBuilder& make, Ref<MainMenu> menu, GameObject* canvas)
        : engine_(engine), make_(make), menu_(menu), canvas_(canvas) {}

    // Builds every panel, hidden, and hands them to the menu.
    void Build();
    // The skin chooser, which the menu's skin button opens.
    GameObject* skins() const { return skins_; }

    // Stage units of the smallest tap target: 44 CSS pixels on a 360 x 640 phone.
    static constexpr float kMinTap = 140;

private:
    // A hidden full-stage panel with a dim, a window of this size and a title.
    GameObject* Panel(const std::string& name, Vector2 windowSize, const std::string& title);
    // The round close control at the window's top right corner.
    void CloseButton(GameObject* panel, Vector2 windowSize);
    GameObject* League();
    GameObject* NamePlayer();
    GameObject* Skins();
    GameObject* Custom();
    GameObject* Energy();
    GameObject* Message(const std::string& name, const std::string& title, const std::string& body,
                        const std::string& icon, const std::string& button);
    // One area of the skin chooser in the layout it expects.
    void SkinArea(GameObject* content, const std::string& name, float y, const std::string& heading, bool crane);

    Engine& engine_;
    const SceneBuilder& make_;
    Ref<MainMenu> menu_;
    GameObject* canvas_;
    GameObject* skins_ = nullptr;
    Button* customButton_ = nullptr;
};

}  // namespace vex
