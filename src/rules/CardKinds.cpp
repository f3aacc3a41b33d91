/*
 * Maps a colour index 0 to 4 to its sprite name, anything else to empty.
 */
#include "rules/CardKinds.h"

namespace vex::rules {

std::string_view CardKinds::ColourName(int colour) {
    static constexpr std::string_view kNames[] = {"blue", "green", "red", "yellow", "all"};
    return colour >= 0 && colour <= kWildColour ? kNames[colour] : std::string_view{};
}

}  // namespace vex::rules
