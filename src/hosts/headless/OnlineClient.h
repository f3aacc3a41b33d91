#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/MatchDriver.h"
#include "hosts/headless/TableChecks.h"
#include "hosts/headless/TableHistory.h"
#include "online/NetworkService.h"

namespace vex {

class GameplayManager;
class FrameDelayTransport;

// One game client of an online match on the headless host: its own engine with the
// "GameplayOnline" scene, a transport from the given factory, and a MatchDriver that plays its
// seat by pressing what the scene shows. After every frame it checks its table and takes the
// table's state when a turn begins.
class OnlineClient {
public:
    struct Options {
        std::uint64_t seed = 1;
        std::string name = "PLAYER";
        int seats = 4;  // 4: the random mode; 2 or 3: a room of that size (the private mode's key)
        // A private room ("GameplayOnlinePrivate"), opened or joined through the scene's panels.
        enum class Private { No, Create, Join } privateRoom = Private::No;
        std::string code;  // the code to type when joining
        float minPause = 0.3f, maxPause = 1.5f;
        MatchDriver::Taps taps = MatchDriver::Taps::Person;
        // How many times as fast as real time the game runs against a real server: the streaming
        // rates are divided by it, so that the server, which counts real seconds, sees a person's.
        double speed = 1;
    };

    OnlineClient(Options options, NetworkService::TransportFactory factory);
    ~OnlineClient();

    // Stores the mode and the player, registers the scenes and loads "GameplayOnline".
    void Start();
    // One frame of this client's engine, then its driver and its checks.
    void Frame(double realSeconds);

    HeadlessHost& host() { return *host_; }
    GameplayManager* table();
    bool Ended();
    // In a room of the service.
    bool InRoom();
    // The name the service gave the room this client is in (empty outside one).
    std::string RoomName();
    // The connection went down (or never came up): the cause's name, else empty.
    std::string LostConnection();
    // The match has begun for this client (its status went past the search).
    bool InMatch();
    // Seated: this client's own seat claim came back from the server.
    bool Seated();
    int Seat();
    double GameSeconds() { return host_->engine().clock().timeSinceLevelLoad(); }
    // Every broken table check and every error the game logged.
    std::vector<std::string> Broken() const;
    const TableHistory& history() const { return history_; }
    std::uint64_t frames() const { return frames_; }
    int presses() const { return driver_ ? driver_->presses() : 0; }
    MatchDriver* driver() { return driver_.get(); }
    // A player who has put the phone down: the driver presses nothing from now on.
    void SetPassive(bool passive) { passive_ = passive; }
    // Private room: the code on the creator's code panel (empty until shown).
    std::string PrivateCode();
    // Private room: the join failed (the error popup is up); why, in the service's words.
    bool JoinFailed();
    std::string JoinFailure();
    // Messages and bytes of this client's connection.
    std::uint64_t bytesSent(), bytesReceived(), messagesSent(), messagesReceived();

private:
    Options options_;
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<MatchDriver> driver_;
    TableChecks checks_;
    TableHistory history_;
    NetworkService::TransportFactory factory_;
    std::vector<std::string> errors_;
    size_t logSeen_ = 0;
    std::uint64_t frames_ = 0;
    int privateStep_ = 0;
    bool passive_ = false;  // how far through the private room's panels this client has pressed
    void PressPrivatePanels();
};

}  // namespace vex
