#pragma once
// One room of the service: its players in join order, its networked objects and its buffered calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/RoomSink.h"

namespace vex::server {

struct RoomMember {
    std::int32_t actor;
    ConnId conn;
};

struct RoomObject {
    std::int32_t view;
    std::int32_t owner;
    SharedBytes announce;  // the encoded "instantiate" that every joiner receives
};

struct BufferedCall {
    std::int32_t sender;
    SharedBytes bytes;  // the encoded, sender-stamped "rpc" delivery
};

struct Room {
    std::uint64_t seq = 0;  // creation order: serial matching takes the oldest first
    std::string name;
    std::string gameVersion;
    int maxPlayers = 0;
    bool open = true;
    nlohmann::json properties = nlohmann::json::object();
    std::vector<std::string> lobbyNames;  // the properties that join-random may match on
    std::vector<RoomMember> members;      // join order, which is ascending actor order
    std::int32_t master = 0;
    std::int32_t nextActor = 1;
    std::vector<RoomObject> objects;   // creation order
    std::vector<BufferedCall> buffer;  // server order
    std::size_t bufferedBytes = 0;     // memory of the buffer: bytes plus kBufferedCallOverhead per call
    bool indexed = false;              // listed among the joinable rooms
    // Made by a join-or-create: found only by join-or-creates (and a plain join-random only finds
    // rooms made by create), so a join-or-create cannot walk private-room codes.
    bool joinOrCreate = false;
    bool rejoinAsked = false;  // its lone player was told of an older room once
    double aloneSince = 0;     // when its players last became one (the core's clock)
    // What join-random compares, interned: the game version and the (lobby name, value) pairs, sorted.
    std::uint32_t versionId = 0;
    std::vector<std::uint32_t> matchPairs;
    // Listed in a shared lobby of several servers.
    bool inLobby = false;
    std::string creator;  // the address it was made from, for the limit of rooms per address

    bool Full() const { return members.size() >= static_cast<std::size_t>(maxPlayers); }
    bool Joinable() const { return open && !Full() && nextActor <= net::kMaxActor; }
};

}  // namespace vex::server
