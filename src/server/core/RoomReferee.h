#pragma once
// A judge of a game's remote calls, consulted by the room core before it relays one. The core knows
// no game: it hands over what it knows of the call and the room, and relays or refuses as told.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vex::server {

struct RefereeCall {
    std::uint64_t room = 0;        // the room's serial number, unique for the life of the core
    int roomSize = 0;              // its maximum number of players
    std::string_view gameVersion;  // the room's game version, as its creator said hello
    std::int32_t sender = 0;
    std::int32_t master = 0;
    std::int64_t view = 0;
    std::string_view name;
    int target = 0;
    const nlohmann::json* args = nullptr;  // the call's values (an array)
};

class RoomReferee {
public:
    // The error code a refused call is answered with.
    static constexpr const char* kRefusedCode = "illegal";

    virtual ~RoomReferee() = default;
    // Empty: relay the call. Otherwise it is not relayed, and its sender is told this reason.
    virtual std::string Judge(const RefereeCall& call) = 0;
    // A player left the room (or dropped); `master` is the master client after the leave.
    virtual void PlayerLeft(std::uint64_t room, std::int32_t actor, std::int32_t master) = 0;
    // The room is gone: whatever the referee holds for it can go.
    virtual void RoomClosed(std::uint64_t room) = 0;
};

}  // namespace vex::server
