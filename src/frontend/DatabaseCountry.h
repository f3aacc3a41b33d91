#pragma once

#include <string>
#include <vector>

#include "platform/ComponentOf.h"
#include "platform/Ref.h"

namespace vex {

// The league store: the country lists and one accessor per stored league value. Every
// accessor reads or writes the preference store directly (no caching), so the values are the
// saved state itself. One store lives for the whole run (Instance, survives scene loads); a
// later scene's copy removes itself, but the first-run guard is checked by every copy.
class DatabaseCountry : public ComponentOf<DatabaseCountry> {
public:
    static inline Ref<DatabaseCountry> Instance;

    // Parallel lists: entry i of each describes country i. Icons are sprite names ("flag/ar");
    // codes are the countries' two-letter codes ("ar"), for whatever names a country briefly.
    std::vector<std::string> listNameCountry;
    std::vector<std::string> listIconCountry;
    std::vector<std::string> listCodeCountry;

    void Awake() override;

    // Number of countries (the length of the icon list).
    int CountryCount() const { return static_cast<int>(listIconCountry.size()); }

    int GetCurRoundLeague();
    void SetCurRoundLeague(int value);
    std::string GetIsCompleteRound(int id);
    void SetIsCompleteRound(int id, const std::string& value);
    std::string GetIsWinRound(int id);
    void SetIsWinRound(int id, const std::string& value);
    int GetTrophy();
    void SetTrophy(int value);
    std::string GetIsCreateNewLeague();
    void SetIsCreateNewLeague(const std::string& value);
    // Country index at seat position idPos of round idRound, or -1 for the player's own seat.
    int GetCountryInRound(int idRound, int idPos);
    void SetCountryInRound(int idRound, int idPos, int value);

    // The first-run step of the league store (also run by a copy that removes itself).
    static void RunFirstRunGuard();
};

}  // namespace vex
