#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The unit identifier the house advertising network answers to (a build setting, shared with the game).
#ifndef VEX_REWARDED_AD_UNIT
#define VEX_REWARDED_AD_UNIT "vexolune-rewarded-main"
#endif

namespace vex::server {

// Settings of the socket front; the rules of the room service itself are in ServerSettings.
struct FrontSettings {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8080;
    std::string webRoot;
    // The house advertisements under /ads/: served, or answered "none" (--ads off).
    bool adsOn = true;
    std::string adUnit = VEX_REWARDED_AD_UNIT;
    double tickSeconds = 0.1;  // how often the room core's timer runs
    // A connection written to less than this long ago waits out the rest before its next write, so
    // that messages arriving close together (answers to one request) leave in one segment. On
    // loopback and in virtual machines each segment costs far more than the bytes in it.
    double writeCombineSeconds = 0.002;
    // While busy, the I/O thread pauses this long between rounds of events (0: wake for every event).
    double batchSeconds = 0.001;
    // Both of the above only while the server receives at least this many messages a second (0:
    // always). Below it few answers come close together, and the waits cost more than they save.
    double busyAbovePerSecond = 1000;
    double httpIdleSeconds = 30;  // a page request connection silent this long is closed
    // A page connection (keep-alive or not) lives this long in all, however busy; the upgrade to
    // WebSocket must come within it too.
    double httpLifetimeSeconds = 60;
    // The whole request head (request line and header fields) must arrive within this long of the
    // connection (or of the previous answer, on a kept-open one). While more than half of the page
    // slots are held, a new head gets less, down to httpHeadSecondsWhenFull with every slot held.
    double httpHeadSeconds = 5;
    double httpHeadSecondsWhenFull = 1;
    // Connections that have not upgraded yet (page requests, handshakes in progress): at most this many
    // in all and from one address. An address at its cap is answered 503 and closed; with every slot
    // held, the connection whose unfinished request head is the oldest is dropped for the newcomer
    // (503 only when no slot is waiting for a head).
    std::size_t maxPageConnections = 4096;
    std::size_t maxPageConnectionsPerAddress = 64;
    // Upgraded WebSocket connections from one address (a household or an office behind one address);
    // beyond, the upgrade is closed at once with 1013.
    std::size_t maxWebSocketsPerAddress = 32;
    // Reverse proxies in front of this server (TLS, deploy/nginx): their own connections stand for many
    // players, so the caps per address leave them out, and the player's address is the X-Real-IP
    // field they set (for the caps per address, the limits of the room service, /status and the log).
    // Nobody else's X-Real-IP is believed.
    std::vector<std::string> trustedProxies = {"127.0.0.1", "::1", "::ffff:127.0.0.1"};
    // Sockets closed per turn of the event loop, so that a crowd leaving at once does not hold up
    // the rooms that stay.
    std::size_t closeBatch = 128;
    // Files of the web root loaded once at start and shared by every response, up to this many bytes;
    // files beyond are read per request.
    std::size_t maxWebRootBytes = 256u << 20;
    // Bytes that unsent page responses hold of their own (headers, and bodies not shared); a response
    // that would pass it is answered 503.
    std::size_t maxUnsentResponseBytes = 64u << 20;
    double closeLingerSeconds = 2;    // after our close frame, how long we wait for the peer to hang up
    double shutdownGraceSeconds = 1;  // on SIGINT/SIGTERM, how long closing handshakes may take
    std::size_t maxHttpHeaderBytes = 8 * 1024;
    // Fair share of the I/O thread: one turn of a connection reads at most this many bytes and handles
    // at most this many frames, then the other connections get their turn.
    std::size_t readTurnBytes = 16 * 1024;
    std::size_t readTurnFrames = 64;
    // Memory freed after a burst goes back to the system: every trimSeconds, when the heap holds more
    // than trimFreeBytes unused.
    double trimSeconds = 5;
    std::size_t trimFreeBytes = 8 * 1024 * 1024;
    // A cluster: the lobby's Redis (empty: this server stands alone), the address clients reach this
    // server at (empty: ws://host:port/ws of the listening address), and how long a silent server's
    // rooms stay listed.
    std::string redis;
    std::string redisPasswordFile;  // a file holding Redis's password, kept off the command line
    std::string lobbySecretFile;    // the key of the lobby's hashed names (none: the Redis password)
    std::string publicUrl;
    double lobbyTtlSeconds = 10;
    double ticketSeconds = 10;
};

}  // namespace vex::server
