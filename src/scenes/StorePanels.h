#pragma once

namespace vex {

class Engine;
class GameObject;

// The main menu's store pieces, built under the menu's canvas, each hidden until shown:
// the rating prompt "PanelRateGame" (its controls call RateGamePrompt), the more-games panel
// "PanelMoreGame" (pages of the more-games table; each entry opens its game's store page,
// StoreLinks::LinkToGooglePlay) and the
// cross-promotion popup "PopupAds". MainMenu keeps them as panelRateGame, panelMoreGame and popupAds.
class StorePanels {
public:
    struct Built {
        GameObject* panelRateGame = nullptr;
        GameObject* panelMoreGame = nullptr;
        GameObject* popupAds = nullptr;
    };
    static Built Build(Engine& engine, GameObject* canvas);

    // Games on a page of the more-games panel (its arrows page through all 72).
    static constexpr int kMoreGamesShown = 8;
};

}  // namespace vex
