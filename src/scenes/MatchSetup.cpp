/*
 * Writes the set-up text of an offline match and, the other way round, reads such text word by
 * word. Perform reads it to the end before it touches the engine, so a refusal comes ahead of the
 * first stored value.
 */
#include "scenes/MatchSetup.h"

#include "keys/StoredKeys.h"
#include "platform/Engine.h"
#include "scenes/GameScenes.h"

namespace vex {

std::string MatchSetup::OfflineQuickMatch(int seats) { return "scene=GameplayOffline seats=" + std::to_string(seats); }

bool MatchSetup::Perform(Engine& engine, std::string_view setup, std::string& why) {
    std::string scene;
    int seats = 0;
    while (!setup.empty()) {
        const size_t space = setup.find(' ');
        const std::string_view word = setup.substr(0, space);
        // Without a further space the rest becomes empty and ends the loop; doubled spaces give
        // empty words, skipped below.
        setup = space == std::string_view::npos ? std::string_view() : setup.substr(space + 1);
        if (word.empty()) continue;
        if (word.rfind("scene=", 0) == 0) {
            scene = std::string(word.substr(6));
        } else if (word == "seats=2" || word == "seats=3" || word == "seats=4") {
            seats = word.back() - '0';
        } else {
            why = "the set-up \"" + std::string(word) + "\" is not known here";
            return false;
        }
    }
    // Seats still 0 means no seats word came.
    if (scene != "GameplayOffline" || seats == 0) {
        why = "the set-up names no offline match of 2, 3 or 4 seats";
        return false;
    }
    engine.preferences().SetInt(StoredKeys::TypeGame, StoredKeys::QuickMatch);
    engine.preferences().SetInt(StoredKeys::MaxPlayer, seats);
    GameScenes::Register(engine);
    engine.LoadSceneNow(scene);
    return true;
}

}  // namespace vex
