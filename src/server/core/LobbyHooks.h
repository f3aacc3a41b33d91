#pragma once
// What the room core tells a shared lobby (several servers, one list of open rooms) and asks of it.
// The core calls these from inside its own calls; an implementation must not call back into the core
// from there, and answers later through RoomCore::SearchDone and RoomCore::TicketChecked.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/RoomSink.h"

namespace vex::server {

// One open room as the lobby lists it.
struct LobbyRoom {
    std::string name;  // unique on this server
    std::string gameVersion;
    int maxPlayers = 0;
    int freeSeats = 0;
    bool open = true;
    nlohmann::json listed = nlohmann::json::object();  // the lobby properties and their values
    // Every join-random request this room answers, as text: see RoomCore's lobby keys.
    std::vector<std::string> keys;
};

// The lobby's answer to a search: a room of this server, a seat held on another, or nothing.
struct LobbyAnswer {
    enum class Kind : std::uint8_t { Nothing, Local, Move };
    Kind kind = Kind::Nothing;
    std::string room;    // Local: the room's name
    std::string url;     // Move: the server to move to
    std::string ticket;  // Move: what the client presents there
    // Nothing: true when the lobby looked and found no room with a seat nobody holds; this server
    // then seats no one in its own rooms either (it does not know which of their seats are held for
    // movers). False when it could not look: this server's rooms decide.
    bool searched = false;
};

class LobbyHooks {
public:
    virtual ~LobbyHooks() = default;
    // The room is joinable (new, or its seats changed): list it or update its listing.
    virtual void RoomListed(const LobbyRoom& room) = 0;
    // The room closed, filled or was removed.
    virtual void RoomUnlisted(const std::string& name) = 0;
    // Find the oldest room for `key` across the servers. False when the lobby cannot answer now; the
    // core then matches on this server alone.
    virtual bool Search(ConnId conn, std::uint64_t search, const std::string& key) = 0;
    // Find the oldest room for `key` across the servers and, when there is none, list `created` (a room
    // this server has just made for the request, not listed yet) in the same atomic step. Answers
    // through RoomCore::SearchDone: Local with created.name when the new room was listed. False when
    // the lobby cannot answer now; the core then matches on this server alone.
    virtual bool SearchOrList(ConnId conn, std::uint64_t search, const std::string& key, const LobbyRoom& created) = 0;
    // Redeem a ticket for a seat on this server. False when the lobby cannot answer now.
    virtual bool CheckTicket(ConnId conn, std::uint64_t search, const std::string& ticket) = 0;

    // Healing across the servers: like Search, but only rooms listed before this server's room `name`
    // count, so a waiting room is only ever sent toward an older one (a move holds a seat there).
    // False when the lobby cannot answer now.
    virtual bool SearchOlder(ConnId conn, std::uint64_t search, const std::string& key, const std::string& name) {
        (void)conn;
        (void)search;
        (void)key;
        (void)name;
        return false;
    }

    // The failed-join limit across the servers. A join-random from `address` found no room at `now`
    // (the core's clock): the lobby counts it with the other servers' failures of that address.
    virtual void FailedJoin(const std::string& address, double now) {
        (void)address;
        (void)now;
    }
    // The failures of `address` within the last `windowSeconds` that the cluster has counted, as the
    // lobby last heard (0 when it never did), and the time of the oldest of them on the core's clock.
    virtual std::size_t FailedJoinsAcross(const std::string& address, double now, double windowSeconds,
                                          double* oldest) {
        (void)address;
        (void)now;
        (void)windowSeconds;
        (void)oldest;
        return 0;
    }
};

}  // namespace vex::server
