#pragma once

#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace vex {

class DatabaseCountry;

// The league panel: draws a new league when one is due and shows the five rounds, once per
// visit of the menu (showing it again later shows the same picture).
class LeaguePopup : public ComponentOf<LeaguePopup> {
public:
    Ref<GameObject> listRound;  // children 0..4: the rows of rounds 0..4
    int maxRound = 5;
    Color activeColor{1, 0.78f, 0.2f, 1};
    Color inactiveColor{0.35f, 0.37f, 0.45f, 1};
    std::string myLogo;  // sprite of the player's own icon

    std::vector<int> listIDCountry;
    int idCountry = 0;
    bool isHandle = false;
    int idCountryHandle = 0;
    int idSlotEmpty = 0;
    int curRound = 0;
    Ref<GameObject> handle;

    static constexpr Color kSlotWhite{1, 1, 1, 1};
    static constexpr Color kSlotEmpty{0, 0, 0, 0.5019608f};
    static constexpr Color kSlotPassed{1, 1, 1, 0.25882354f};

    void OnEnable() override;

    // Draws a new league into the store: maxRound x 3 countries, distinct while the country list
    // has that many, and the player's seat of each round.
    void DrawNewLeague(DatabaseCountry& db);
    // Paints the rows from the store.
    void ShowRounds(DatabaseCountry& db);
    // The lowest place that passes this round ("3RD", "3RD", "2ND", "2ND", "1ST"; "" outside
    // the league): on each row's marker, and on the player's still empty seat of a later round.
    static std::string PlaceNeeded(int round);

private:
    bool shown_ = false;
};

}  // namespace vex
