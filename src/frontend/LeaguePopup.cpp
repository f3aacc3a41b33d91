#include "frontend/LeaguePopup.h"

#include <algorithm>

#include "frontend/DatabaseCountry.h"
#include "keys/StoredKeys.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Text.h"

namespace vex {

namespace {
using K = StoredKeys;
constexpr int kSeats = 4;

Image* ImageOf(GameObject* g) { return g ? g->GetComponent<Image>() : nullptr; }
// A slot's child 0 carries its label and child 1 the mark that ShowMark switches. These helpers
// accept null, so a row with absent parts is painted as far as it goes.
Text* LabelOf(GameObject* slot) {
    GameObject* label = slot ? slot->GetChild(0) : nullptr;
    return label ? label->GetComponent<Text>() : nullptr;
}
void ShowMark(GameObject* slot, bool show) {
    if (GameObject* mark = slot ? slot->GetChild(1) : nullptr) mark->SetActive(show);
}
}  // namespace

std::string LeaguePopup::PlaceNeeded(int round) {
    // Each row tells the place of its own round: labelled with the round before, the first
    // round said nothing and every later one showed a place it does not need.
    static const char* const kPlace[] = {"3RD", "3RD", "2ND", "2ND", "1ST"};
    return round >= 0 && round < 5 ? kPlace[round] : "";
}

void LeaguePopup::OnEnable() {
    if (shown_) return;
    DatabaseCountry* db = DatabaseCountry::Instance.get();
    if (!db) {
        LogError("LeaguePopup: the scene has no league store; the rounds cannot be shown.");
        return;
    }
    // Set only once the store is found, so a failed attempt is tried again the next time the panel
    // is enabled.
    shown_ = true;
    if (K::IsSet(db->GetIsCreateNewLeague())) DrawNewLeague(*db);
    ShowRounds(*db);
}

void LeaguePopup::DrawNewLeague(DatabaseCountry& db) {
    const int count = db.CountryCount();
    const int wanted = maxRound * 3;
    if (count <= 0) {
        LogError("LeaguePopup: the league store lists no countries; no league is drawn.");
        return;
    }
    // With fewer countries than a league needs the draw would never end: the list is then
    // refilled with another distinct draw once every country is in it, so countries come back.
    if (count < wanted)
        LogWarning("LeaguePopup: only " + std::to_string(count) + " countries for the " + std::to_string(wanted) +
                   " places of a league; some countries play twice.");
    listIDCountry.clear();
    while (static_cast<int>(listIDCountry.size()) < wanted) {
        // Only the current block of count entries is searched for duplicates. With 10 countries
        // and 12 already drawn, the block starts at 10, so just the last two are compared; at
        // exactly 10 the block is empty and any country is accepted.
        const size_t blockStart = listIDCountry.size() - listIDCountry.size() % static_cast<size_t>(count);
        idCountry = Random::Range(0, count);
        isHandle = std::find(listIDCountry.begin() + static_cast<std::ptrdiff_t>(blockStart), listIDCountry.end(),
                             idCountry) == listIDCountry.end();
        if (isHandle) listIDCountry.push_back(idCountry);
    }
    idCountryHandle = 0;
    for (int r = 0; r < maxRound; ++r) {
        // One of the four seats goes to the player and the other three take the next countries
        // from the list. Five rounds therefore use exactly the 15 drawn, round 2 taking entries 6
        // to 8.
        idSlotEmpty = Random::Range(0, kSeats);
        for (int p = 0; p < kSeats; ++p) {
            if (p == idSlotEmpty) {
                db.SetCountryInRound(r, p, K::kOwnSeat);
            } else {
                db.SetCountryInRound(r, p, listIDCountry[static_cast<size_t>(idCountryHandle)]);
                ++idCountryHandle;
            }
        }
    }
    // Written after all seats are stored. The early return for an empty country list skips it, so
    // the request for a new league stands.
    db.SetIsCreateNewLeague("");
}

void LeaguePopup::ShowRounds(DatabaseCountry& db) {
    curRound = db.GetCurRoundLeague();
    if (!listRound) return;
    const int rows = std::min(maxRound, listRound->childCount());
    for (int i = 0; i < rows; ++i) {
        handle = listRound->GetChild(i);
        const bool current = i == curRound;
        if (GameObject* g = handle->GetChild(5)) g->SetActive(current);
        if (GameObject* g = handle->GetChild(6)) g->SetActive(current);
        if (Image* marker = ImageOf(handle->GetChild(4))) marker->color = current ? activeColor : inactiveColor;
        for (int p = 0; p < kSeats; ++p) {
            GameObject* slot = handle->GetChild(p);
            Image* icon = ImageOf(slot);
            if (!icon) continue;
            icon->color = kSlotWhite;
            ShowMark(slot, false);
            idCountry = db.GetCountryInRound(i, p);
            Text* label = LabelOf(slot);
            if (idCountry == K::kOwnSeat) {
                icon->color = kSlotEmpty;
                if (label) label->text = PlaceNeeded(i);
                if (i <= curRound) {
                    // The current round and the rounds passed show the player.
                    icon->color = kSlotWhite;
                    icon->sprite = myLogo;
                    if (label) label->text = "YOU";
                }
            } else if (idCountry >= 0 && idCountry < db.CountryCount()) {
                // The lists are parallel in the scene; a shorter name list leaves the label as it is.
                if (label && idCountry < static_cast<int>(db.listNameCountry.size()))
                    label->text = db.listNameCountry[static_cast<size_t>(idCountry)];
                icon->sprite = db.listIconCountry[static_cast<size_t>(idCountry)];
                if (i < curRound) {
                    icon->color = kSlotPassed;
                    ShowMark(slot, true);
                }
            } else {
                LogError("LeaguePopup: round " + std::to_string(i) + " names country " + std::to_string(idCountry) +
                         ", which the league store does not list.");
            }
        }
    }
}

}  // namespace vex
