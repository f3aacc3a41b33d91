#pragma once
// Every limit of the room service is a setting; the defaults suit the game (rooms of two to four players)
// and a server holding 10,000 rooms. A message that breaks a limit is refused with a plain message.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vex::server {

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
    std::size_t maxObjectsPerActor = 64;
    std::size_t maxBufferedCallsPerRoom = 512;
    std::size_t maxBufferedBytesPerRoom = 256 * 1024;

    // Per-connection message rate: a token bucket; refused messages beyond floodMaxRefused within
    // floodWindowSeconds disconnect the connection.
    double rateBurst = 240;  // tokens when full (one message costs one token)
    double rateRefillPerSecond = 120;
    std::uint32_t floodMaxRefused = 200;
    double floodWindowSeconds = 10;

    // Liveness.
    double handshakeTimeoutSeconds = 10;  // time for the hello after the socket opened
    double pingIntervalSeconds = 10;      // the server pings a connection silent for this long
    double idleTimeoutSeconds = 30;       // and closes it when silent for this long

    // Slow readers: a connection whose unsent bytes pass this cap is disconnected.
    std::size_t maxBacklogBytes = 1024 * 1024;
};

}  // namespace vex::server
