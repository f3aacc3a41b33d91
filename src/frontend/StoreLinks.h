#pragma once

#include <string>

namespace vex {

// Store pages: deep links of the app store that name an app by its package identifier
// ("market://details?id=" and the identifier), for this game and for the games of the
// more-games table (StoreSettings), opened through the system's URL opener.
class StoreLinks {
public:
    static constexpr const char* kPrefix = "market://details?id=";

    static std::string ThisGamePage();
    // The page of game number idGame (0 to 71), or the empty string for any other number.
    static std::string MoreGamePage(int idGame);
    static bool IsGameNumber(int idGame);

    static void OpenThisGame();
    // Opens the page of game idGame when it is 0 to 71; otherwise opens nothing. No sound.
    static void OpenMoreGame(int idGame);
    // The main menu's store link: as OpenMoreGame, and the click sound in every case.
    static void LinkToGooglePlay(int idGame);
};

}  // namespace vex
