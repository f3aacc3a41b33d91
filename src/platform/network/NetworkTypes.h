#pragma once
// Plain types of the game-facing network interface.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/network/NetValue.h"
#include "platform/network/Protocol.h"

namespace vex::net {

// Connection state of the client; the names are what StateName returns.
enum class ClientState : std::uint8_t {
    Disconnected,
    ConnectingToMasterServer,  // transport opening, hello sent
    ConnectedToMasterServer,   // welcomed, outside any room
    JoiningRoom,               // join-random asked
    CreatingRoom,              // create asked
    Joined,                    // in a room
    LeavingRoom,
};
const char* StateName(ClientState state);

// Why the connection ended; the names are what CauseName returns.
enum class DisconnectCause : std::uint8_t {
    None,
    ClientDisconnect,  // Disconnect() was called
    ConnectFailed,     // the server could not be reached
    ConnectTimeout,    // no welcome within the connect timeout
    ServerTimeout,     // nothing heard from the server within the client's timeout
    ServerClosed,      // the server closed normally or shut down
    ServerFull,
    VersionMismatch,  // the server speaks another protocol version
    IdleTimeout,      // the server heard nothing from us
    RateLimited,
    SlowReader,
    ProtocolError,
    ConnectionLost,  // the transport broke without a close
};
const char* CauseName(DisconnectCause cause);
DisconnectCause CauseFromCloseCode(std::uint16_t code);

struct RoomOptions {
    int maxPlayers = 0;  // 0: the server's limit
    NetProperties customProperties;
    std::vector<std::string> lobbyProperties;  // names that join-random may match on
};

struct RoomInfo {
    std::string name;
    int maxPlayers = 0;
    bool open = true;
    NetProperties customProperties;
    std::vector<std::string> lobbyProperties;
    std::vector<std::int32_t> players;  // actor numbers in join order
    std::int32_t masterClient = 0;
};

struct RpcEvent {
    std::int32_t view = 0;
    std::string name;
    NetValues args;
    std::int32_t sender = 0;  // stamped by the server (or the local actor for local runs)
};

}  // namespace vex::net
