#pragma once

namespace vex {

class GameManager;

// What the match-flow controller needs from online play. The online scenes install their
// implementation in GameManager::network; offline there is none and every online step is
// skipped.
class MatchNetwork {
public:
    virtual ~MatchNetwork() = default;
    // Leaves the room service (exit, play again, quit).
    virtual void Disconnect() = 0;
    // Closes the room to further joiners when the start announcement begins.
    virtual void CloseRoom() = 0;
    // The player-count check while playing: ends the match when a player left.
    virtual void CheckPlayerCount(GameManager& manager) = 0;
    // The search display while searching; sets the status to Start once the room is full.
    virtual void UpdateSearch(GameManager& manager) = 0;
    // Sends "SetEndGame" to the other clients.
    virtual void SendSetEndGame() = 0;
};

}  // namespace vex
