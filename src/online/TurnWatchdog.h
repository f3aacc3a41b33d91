#pragma once
#include <cstdint>
#include <map>

#include "platform/ComponentOf.h"
#include "platform/EngineRef.h"
#include "platform/network/NetworkListener.h"

namespace vex {

class GameplayManager;

// The turn watchdog of an online match. The client whose player holds the turn asks every client
// for its turn counter every kCheckSeconds and compares the answers that came back to the last
// question; five checks in a row that find the counters disagreeing and none of them moved since
// the check before end the match for all as a network error. A table that runs behind, its frames
// having stalled, moves through the same turns and meets the others within its lag: it is not
// apart. Counters that keep moving but disagree at kDisagreeingChecksToEnd checks in a row (tables
// apart that both keep taking turns) end it as well. The counters it compares live on the table
// (idTurnPlayerCheck1..4, timeCheck, countErrorNetwork).
//
// Tables that drift apart can leave no client believing it holds the turn, and then nobody asks.
// So every client also ends the match when, while playing, it has seen neither a turn change nor
// a question from the player it believes holds the turn for noProgressSeconds. A live turn player
// asks every 2 s however long it thinks, so only a silent table trips this.
class TurnWatchdog : public ComponentOf<TurnWatchdog>, public net::NetworkListener {
public:
    static inline EngineRef<TurnWatchdog> Instance;

    static constexpr float kCheckSeconds = 2.0f;
    static constexpr int kFailedChecksToEnd = 5;
    // Checks in a row, in one turn of the asker, that find the counters disagreeing, moving or not:
    // about twice the longest run seen for a table behind on stalled frames (8, with a stall of
    // 0.5-3 s every 5 s among two eager players).
    static constexpr int kDisagreeingChecksToEnd = 15;
    // Well above the room server's 30 s idle timeout, so that a player who vanished is reported as
    // gone before this fires, and over twenty check intervals of a live turn player.
    static constexpr double kDefaultNoProgressSeconds = 45.0;
    double noProgressSeconds = kDefaultNoProgressSeconds;
    // A player's questions answered at most this often: each question makes every client answer,
    // so a flood of them would spend the others' message allowance at the room service. An honest
    // turn player asks every 2 s.
    static constexpr double kMinSecondsBetweenAnswers = 0.5;

    TurnWatchdog() = default;
    TurnWatchdog(const TurnWatchdog&) = delete;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // The senders and receivers of the check.
    void RequestAllClient_IdTurnPlayerCheck_RPC();
    void RequestAllClient_IdTurnPlayerCheck();
    void SetIdTurnPlayerCheck_RPC(int idPlayer, int value);
    void SetIdTurnPlayerCheck(int idPlayer, int value);

    void OnRpc(const net::RpcEvent& call) override;

    // For tests: the checks made, and the game seconds since the last sign of turn progress.
    int checksMade = 0, checksFailed = 0;
    int longestDisagreement = 0;  // the most disagreeing checks in a row so far
    double SecondsWithoutProgress() const { return sinceProgress_; }

private:
    // One watchdog step of a frame while playing, on the turn player's client.
    void CheckTurn(GameplayManager& table);
    void WatchProgress(GameplayManager& table);

    std::map<std::int32_t, double> answeredAt_;  // asker -> game time of the last answer
    int lastAnswers_[4] = {0, 0, 0, 0};          // the counters compared at the last check
    int disagreeing_ = 0;                        // checks in a row that found them disagreeing
    int floodLogged_ = 0;
    double sinceProgress_ = 0;
    int lastCounter_ = 0;
    bool watching_ = false;
};

}  // namespace vex
