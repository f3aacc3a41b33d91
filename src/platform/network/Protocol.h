#pragma once
// Names and numbers of the room protocol shared by every client and the room server.
// The wire format is described message by message in docs/protocol.md.
#include <cstdint>

namespace vex::net {

// Raised whenever a message changes meaning; the server refuses a hello of another version.
inline constexpr int kProtocolVersion = 1;

// Message type names (field "t" of every message).
namespace msg {
// client -> server
inline constexpr const char* kHello = "hello";
inline constexpr const char* kJoinRandom = "joinRandom";
inline constexpr const char* kCreate = "create";
inline constexpr const char* kLeave = "leave";
inline constexpr const char* kSetOpen = "setOpen";
inline constexpr const char* kInstantiate = "instantiate";
inline constexpr const char* kRpc = "rpc";
inline constexpr const char* kStream = "stream";
inline constexpr const char* kJoinTicket = "joinTicket";  // take the seat a move held
// both ways
inline constexpr const char* kPing = "ping";
inline constexpr const char* kPong = "pong";
// server -> client
inline constexpr const char* kWelcome = "welcome";
inline constexpr const char* kJoined = "joined";
inline constexpr const char* kJoinRandomFailed = "joinRandomFailed";
inline constexpr const char* kCreateFailed = "createFailed";
inline constexpr const char* kLeft = "left";
inline constexpr const char* kPlayerJoined = "playerJoined";
inline constexpr const char* kPlayerLeft = "playerLeft";
inline constexpr const char* kRoomUpdated = "roomUpdated";
inline constexpr const char* kError = "error";
inline constexpr const char* kMove = "move";  // the seat found is on another server: go there
// A lone player of a room made by join-or-create: an older open room of the same request waits;
// leave and ask the join-or-create again.
inline constexpr const char* kRejoin = "rejoin";
}  // namespace msg

// Remote-call targets as sent in field "target" of an rpc message.
enum class RpcTarget : std::uint8_t {
    All = 0,           // the sender runs it at once; the server sends it to the others
    AllBuffered = 1,   // as All, and the server keeps it for later joiners
    AllViaServer = 2,  // the server sends it to every player, the sender included, in its one order
    AllViaServerBuffered = 3,
    MasterClient = 4,  // the server sends it to the room's master client only
};
inline constexpr int kRpcTargetCount = 5;

// View identifiers: 1..kSceneViewMax are scene views (present in every room, owned by the master client);
// actor * kViewsPerActor + n (n in 1..kViewsPerActor-1) are the networked objects of that actor.
inline constexpr int kViewsPerActor = 1000;
inline constexpr int kSceneViewMax = kViewsPerActor - 1;
// The highest actor number a room hands out, so that every view id fits in 32 bits; a room that has
// counted this far takes no more joiners.
inline constexpr int kMaxActor = 0x7fffffff / kViewsPerActor - 1;
// The server's default message limit; the client refuses to send more, so a call it ran locally is
// never one the server drops.
inline constexpr int kDefaultMaxMessageBytes = 16 * 1024;

// WebSocket close codes the server uses; the client turns them into a disconnect cause.
enum class CloseCode : std::uint16_t {
    Normal = 1000,
    GoingAway = 1001,      // the server shuts down
    ProtocolError = 1002,  // not a message of this protocol (undecodable, hello missing)
    PolicyViolation = 1008,
    MessageTooBig = 1009,
    ServerFull = 1013,        // connection cap reached
    VersionMismatch = 4000,   // hello with another protocol version
    IdleTimeout = 4001,       // nothing received within the idle timeout
    RateLimited = 4002,       // a persistent flood
    SlowReader = 4003,        // the backlog of unsent bytes passed the cap
    HandshakeTimeout = 4004,  // no hello in time
};

// Short machine-readable codes in "error", "joinRandomFailed" and "createFailed" messages.
namespace err {
inline constexpr const char* kMalformed = "malformed";  // undecodable or a field of the wrong kind
inline constexpr const char* kTooBig = "tooBig";
inline constexpr const char* kLimit = "limit";  // a string, array, property or object limit
inline constexpr const char* kRateLimited = "rateLimited";
inline constexpr const char* kNotInRoom = "notInRoom";
inline constexpr const char* kAlreadyInRoom = "alreadyInRoom";
inline constexpr const char* kNoMatch = "noMatch";
inline constexpr const char* kTooManyFailedJoins = "tooManyFailedJoins";  // join-random, from one address
inline constexpr const char* kServerFull = "serverFull";                  // room cap reached
inline constexpr const char* kNoSuchView = "noSuchView";
inline constexpr const char* kNotOwner = "notOwner";
inline constexpr const char* kBadView = "badView";
inline constexpr const char* kUnknownType = "unknownType";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kNotReady = "notReady";  // a message before hello
// A join-random is still being answered.
inline constexpr const char* kSearching = "searching";
// A move ticket that is unknown, used, expired or for another server.
inline constexpr const char* kBadTicket = "badTicket";
// The client's own (never sent by a server): a move it could not or would not follow.
inline constexpr const char* kMoveFailed = "moveFailed";
}  // namespace err

}  // namespace vex::net
