#pragma once
// Every limit of the room service is a setting; the defaults suit the game (rooms of two to four players)
// and a server holding 10,000 rooms. A message that breaks a limit is refused with a plain message.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vex::server {

// Bookkeeping one buffered call holds beside its bytes: the shared buffer's control block and string,
// and its entry in the room's list.
inline constexpr std::size_t kBufferedCallOverhead = 96;

struct ServerSettings {
    std::string region = "local";  // reported to every client at connect

    // Capacity of the whole server.
    std::size_t maxConnections = 50000;
    std::size_t maxRooms = 20000;

    // Size and shape of one message.
    std::size_t maxMessageBytes = 16 * 1024;
    std::size_t maxStringBytes = 1024;   // a string parameter, property value or array element
    std::size_t maxNameBytes = 128;      // game version, property names, call names, template names
    std::size_t maxArrayElements = 256;  // elements of one string array
    std::size_t maxParams = 32;          // parameters of one call, values of one stream record
    std::size_t maxStreamRecords = 64;   // view records in one stream message

    // Rooms.
    int maxPlayersPerRoom = 16;  // a create asking for more (or for 0 = "no limit") gets this
    std::size_t maxPropertiesPerRoom = 16;
    // Join-random finds rooms by lookup: a room is indexed under every subset of its lobby names, two
    // entries per subset (its size and "any size"), so n names cost 2^(n+1) entries.
    std::size_t maxLobbyNames = 4;
    // What a room lists for join-random (its lobby names and their values, as encoded) is kept under
    // every one of its 2^(n+1) requests, so it is capped; a private code and a mode take a few dozen bytes.
    std::size_t maxListedBytesPerRoom = 1024;
    // Rooms made from one address that exist at once (0: no limit): one client cannot fill the lobby.
    std::size_t maxRoomsPerAddress = 64;
    std::size_t maxObjectsPerActor = 64;
    // Buffered calls, counted by the memory they hold (bytes plus kBufferedCallOverhead each). A match
    // buffers a few KiB; a room may hold many times that, the whole server at most maxBufferedBytes.
    std::size_t maxBufferedCallsPerRoom = 128;
    std::size_t maxBufferedBytesPerRoom = 32 * 1024;
    std::size_t maxBufferedBytes = 128 * 1024 * 1024;

    // Per-connection message rate: a token bucket; refused messages beyond floodMaxRefused within
    // floodWindowSeconds disconnect the connection. A message (or a WebSocket ping) needs one token to be
    // taken and then costs 1 + floor(KiB x rateCostPerKiB + deliveries x rateCostPerDelivery): its size
    // and the messages it made the server send (a fan-out, a joiner's replay of a room). Ordinary game
    // traffic costs 1; the bucket may go into debt down to -rateBurst.
    double rateBurst = 240;  // tokens when full
    double rateRefillPerSecond = 120;
    double rateCostPerKiB = 1;
    double rateCostPerDelivery = 1.0 / 16;
    std::uint32_t floodMaxRefused = 200;
    double floodWindowSeconds = 10;

    // Guessing room codes: an address whose join-random requests found no room this many times within
    // the window is refused join-random until the oldest of those failures leaves the window. A
    // random-mode player fails once per room it opens, so the limit only meets a walker. 0: no limit.
    std::size_t maxFailedJoinsPerAddress = 30;
    double failedJoinWindowSeconds = 60;

    // Liveness.
    double handshakeTimeoutSeconds = 10;  // time for the hello after the socket opened
    double pingIntervalSeconds = 10;      // the server pings a connection silent for this long
    double idleTimeoutSeconds = 30;       // and closes it when silent for this long

    // Slow readers: a connection whose queued messages hold more memory than this (their bytes and
    // bookkeeping) is disconnected.
    std::size_t maxBacklogBytes = 1024 * 1024;
};

}  // namespace vex::server
