#pragma once

#include "platform/GameObject.h"

namespace vex {

// The rating prompt of the main menu: it opens on a menu start once six matches have ended
// since it last opened, until the player rates the game or declines for good. The main menu's
// operations of the same names call these with its panelRateGame.
class RateGamePrompt {
public:
    static constexpr int kMatchesBetween = 6;

    // The menu's scene start: shows the panel (directly, no fade) and sets the counter back to 0
    // when "CountRateGame" is 6 or more and "RateGame" is empty. Returns whether it opened.
    static bool OpenIfDue(GameObject* panelRateGame);
    // "never": "RateGame" = "OK", close the panel, click.
    static void NeverRateGame(GameObject* panelRateGame);
    // "later": close the panel, click; the counter runs on from 0.
    static void LaterRateGame(GameObject* panelRateGame);
    // "rate": "RateGame" = "OK", close the panel, open this game's store page, click.
    static void RateGame(GameObject* panelRateGame);

private:
    static void Close(GameObject* panel);
};

}  // namespace vex
