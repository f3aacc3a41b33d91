/*
 * Turns client states and disconnect causes into fixed text, and reduces a numeric close code to
 * one cause the game can act on. The functions keep no state, and each returned name is a string
 * literal, so callers may hold the pointer for as long as they like.
 */
#include "platform/network/NetworkTypes.h"

namespace vex::net {

const char* StateName(ClientState state) {
    switch (state) {
        case ClientState::Disconnected: return "Disconnected";
        case ClientState::ConnectingToMasterServer: return "ConnectingToMasterServer";
        case ClientState::ConnectedToMasterServer: return "ConnectedToMasterServer";
        case ClientState::JoiningRoom: return "JoiningRoom";
        case ClientState::CreatingRoom: return "CreatingRoom";
        case ClientState::Joined: return "Joined";
        case ClientState::LeavingRoom: return "LeavingRoom";
    }
    // Reached only by a number cast to the enum that matches no enumerator. With no default label
    // above, compilers can warn when a new state lacks a name.
    return "Unknown";
}

const char* CauseName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None: return "None";
        case DisconnectCause::ClientDisconnect: return "ClientDisconnect";
        case DisconnectCause::ConnectFailed: return "ConnectFailed";
        case DisconnectCause::ConnectTimeout: return "ConnectTimeout";
        case DisconnectCause::ServerTimeout: return "ServerTimeout";
        case DisconnectCause::ServerClosed: return "ServerClosed";
        case DisconnectCause::ServerFull: return "ServerFull";
        case DisconnectCause::VersionMismatch: return "VersionMismatch";
        case DisconnectCause::IdleTimeout: return "IdleTimeout";
        case DisconnectCause::RateLimited: return "RateLimited";
        case DisconnectCause::SlowReader: return "SlowReader";
        case DisconnectCause::ProtocolError: return "ProtocolError";
        case DisconnectCause::ConnectionLost: return "ConnectionLost";
    }
    return "Unknown";
}

// Any 16-bit number may be cast here, since the enum has a fixed underlying type; numbers without
// a case leave the switch.
DisconnectCause CauseFromCloseCode(std::uint16_t code) {
    switch (static_cast<CloseCode>(code)) {
        case CloseCode::Normal:
        case CloseCode::GoingAway: return DisconnectCause::ServerClosed;
        case CloseCode::ServerFull: return DisconnectCause::ServerFull;
        case CloseCode::VersionMismatch: return DisconnectCause::VersionMismatch;
        // Both timeouts become one cause, so the result does not tell a late hello from later
        // silence.
        case CloseCode::IdleTimeout:
        case CloseCode::HandshakeTimeout: return DisconnectCause::IdleTimeout;
        case CloseCode::RateLimited: return DisconnectCause::RateLimited;
        case CloseCode::SlowReader: return DisconnectCause::SlowReader;
        case CloseCode::ProtocolError:
        case CloseCode::PolicyViolation:
        case CloseCode::MessageTooBig: return DisconnectCause::ProtocolError;
    }
    // A transport reports 0 when there was no close code at all. Any other unlisted number, such
    // as 1011, still came with a close and counts as ServerClosed.
    return code == 0 ? DisconnectCause::ConnectionLost : DisconnectCause::ServerClosed;
}

}  // namespace vex::net
