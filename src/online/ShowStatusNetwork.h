#pragma once
#include <string>

#include "platform/ComponentOf.h"

namespace vex {

// Shows the connection state in the central status label until the client is in a room, then
// hands the label to the search display and rests for the rest of the scene.
class ShowStatusNetwork : public ComponentOf<ShowStatusNetwork> {
public:
    void Update() override;
    // " ." repeated 0..3 times, three steps a second.
    std::string GetConnectingDots() const;
    // "ConnectingToMasterServer" -> " Connecting To Master Server".
    static std::string SpaceWords(const std::string& stateName);
};

}  // namespace vex
