/*
 * Maps each league value to a key in the preference store, with per-round values using keys built
 * from the round number and, for countries, the seat position. The end panel of a league game
 * reads the current round and its countries here, then writes the completion and win marks back.
 * Values pass through unchecked, so callers must keep rounds and positions in range.
 */
#include "frontend/DatabaseCountry.h"

#include "keys/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"

namespace vex {

void DatabaseCountry::RunFirstRunGuard() { StoredKeys::RunFirstRun(StoredKeys::FirstTimeDatabaseCountry); }

void DatabaseCountry::Awake() {
    // The guard is checked whether or not this copy stays.
    ClaimSingleInstance(Instance, true);
    // The guard is static and uses no member data, so a copy that is about to be removed can still
    // run it.
    RunFirstRunGuard();
}

int DatabaseCountry::GetCurRoundLeague() { return Preferences::GetInt(StoredKeys::CurRoundLeague); }
void DatabaseCountry::SetCurRoundLeague(int value) { Preferences::SetInt(StoredKeys::CurRoundLeague, value); }

std::string DatabaseCountry::GetIsCompleteRound(int id) {
    return Preferences::GetString(StoredKeys::IsCompleteRound(id));
}
void DatabaseCountry::SetIsCompleteRound(int id, const std::string& value) {
    Preferences::SetString(StoredKeys::IsCompleteRound(id), value);
}

// The end panel stores kOK here for a qualifying place and an empty string otherwise.
std::string DatabaseCountry::GetIsWinRound(int id) { return Preferences::GetString(StoredKeys::IsWinRound(id)); }
void DatabaseCountry::SetIsWinRound(int id, const std::string& value) {
    Preferences::SetString(StoredKeys::IsWinRound(id), value);
}

int DatabaseCountry::GetTrophy() { return Preferences::GetInt(StoredKeys::Trophy); }
void DatabaseCountry::SetTrophy(int value) { Preferences::SetInt(StoredKeys::Trophy, value); }

std::string DatabaseCountry::GetIsCreateNewLeague() { return Preferences::GetString(StoredKeys::IsCreateNewLeague); }
void DatabaseCountry::SetIsCreateNewLeague(const std::string& value) {
    Preferences::SetString(StoredKeys::IsCreateNewLeague, value);
}

int DatabaseCountry::GetCountryInRound(int idRound, int idPos) {
    return Preferences::GetInt(StoredKeys::CountryInRound(idRound, idPos));
}
void DatabaseCountry::SetCountryInRound(int idRound, int idPos, int value) {
    Preferences::SetInt(StoredKeys::CountryInRound(idRound, idPos), value);
}

}  // namespace vex
