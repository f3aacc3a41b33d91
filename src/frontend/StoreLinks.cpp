/*
 * Joins the store prefix to identifiers from StoreSettings; IsGameNumber is the one range check,
 * guarding both the table lookup and the opening of a numbered game's link.
 */
#include "frontend/StoreLinks.h"

#include "audio/SoundManager.h"
#include "frontend/StoreSettings.h"
#include "platform/Application.h"

namespace vex {

std::string StoreLinks::ThisGamePage() { return std::string(kPrefix) + std::string(StoreSettings::kThisGame); }

bool StoreLinks::IsGameNumber(int idGame) { return idGame >= 0 && idGame < StoreSettings::kMoreGamesCount; }

std::string StoreLinks::MoreGamePage(int idGame) {
    if (!IsGameNumber(idGame)) return {};
    // The range check has to come first, since the cast would turn -1 into a huge index.
    return std::string(kPrefix) + std::string(StoreSettings::kMoreGames[static_cast<size_t>(idGame)]);
}

void StoreLinks::OpenThisGame() { Application::OpenURL(ThisGamePage()); }

void StoreLinks::OpenMoreGame(int idGame) {
    if (IsGameNumber(idGame)) Application::OpenURL(MoreGamePage(idGame));
}

void StoreLinks::LinkToGooglePlay(int idGame) {
    OpenMoreGame(idGame);
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

}  // namespace vex
