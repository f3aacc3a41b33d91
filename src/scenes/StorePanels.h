#pragma once

namespace vex {

class Engine;
class GameObject;

// The main menu's store pieces, built under the menu's canvas, each hidden until shown:
// the rating prompt "PanelRateGame" (its controls call RateGamePrompt), the more-games panel
// "PanelMoreGame" (its entries open the games' store pages, StoreLinks::LinkToGooglePlay) and the
// cross-promotion popup "PopupAds". MainMenu keeps them as panelRateGame, panelMoreGame and popupAds.
class StorePanels {
public:
    struct Built {
        GameObject* panelRateGame = nullptr;
        GameObject* panelMoreGame = nullptr;
        GameObject* popupAds = nullptr;
    };
    static Built Build(Engine& engine, GameObject* canvas);

    // Games listed on the more-games panel (a page of the 72; the first ones of the table).
    static constexpr int kMoreGamesShown = 8;
};

}  // namespace vex
