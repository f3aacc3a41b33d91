#pragma once
#include <cstdint>
#include <string>

#include "platform/ComponentOf.h"

namespace vex {

// One player's roster object in a room: the seat its owner claimed, its name and rating. Every
// client holds a copy of every player's object; the owner announces its values with "Setup".
class InformationOnline : public ComponentOf<InformationOnline> {
public:
    int idPlayer = -1;
    std::string namePlayer;
    int elo = -1;
    int pos = -1;
    // The object's network view and the actor who owns it.
    std::int32_t view = 0;
    std::int32_t owner = 0;

    // The receiver of "Setup": stores the values when the call comes from the object's owner.
    // False (and a log line) for any other sender, or a seat outside 0-3; nothing changes then.
    bool Setup(std::int32_t sender, int idPlayerArg, std::string namePlayerArg, int eloArg, int posArg);
    // Sends "Setup" to all through the server, buffered, on this object's view.
    void Setup_RPC(int idPlayerArg, const std::string& namePlayerArg, int eloArg, int posArg);
};

}  // namespace vex
