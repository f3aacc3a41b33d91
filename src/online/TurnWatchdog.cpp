/*
 * Ends an online match whose tables have drifted apart or stopped moving. Each frame of play,
 * Update first times how long the local turn counter has stood still, then, on the client whose
 * player is to move, runs a periodic comparison of the seats' counters. That comparison sends a
 * question; OnRpc on the receiving clients answers with their seat and counter, and OnRpc on
 * receipt of an answer stores it on the table, where a later check reads it. Both paths finish in
 * TableNetworkOnline::EndAsNetworkError, telling the others too.
 */
#include "online/TurnWatchdog.h"

#include <algorithm>
#include <string>

#include "cards/GameplayManager.h"
#include "match/GameManager.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "online/RoomNetworkManager.h"
#include "online/TableNetworkOnline.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace vex {

namespace {

// Tests the variant types as well as the count, so that the std::get calls in OnRpc cannot throw
// on a malformed answer.
bool TwoInts(const net::RpcEvent& call) {
    return call.args.size() == 2 && std::holds_alternative<std::int32_t>(call.args[0]) &&
           std::holds_alternative<std::int32_t>(call.args[1]);
}

// Null for a seat outside 0-3: callers must either test the result or bound the seat first.
int* CheckOf(GameplayManager& t, int seat) {
    switch (seat) {
        case 0: return &t.idTurnPlayerCheck1;
        case 1: return &t.idTurnPlayerCheck2;
        case 2: return &t.idTurnPlayerCheck3;
        case 3: return &t.idTurnPlayerCheck4;
        default: return nullptr;
    }
}

bool Playing() {
    GameManager* gm = GameManager::Instance;
    return gm && gm->isOnline() && gm->statusGame == GameManager::StatusGame::Playing;
}

}  // namespace

void TurnWatchdog::Awake() {
    Instance = this;
    if (OnlineSession* session = OnlineSession::Instance) session->Subscribe(this);
}

void TurnWatchdog::OnDestroy() {
    // Clears the reference only while it still names this object, so a successor that has already
    // woken keeps its place.
    if (Instance.get() == this) Instance = nullptr;
}

void TurnWatchdog::Update() {
    GameplayManager* table = GameplayManager::Instance;
    if (!table || !Playing()) {
        // Forgetting the watch makes the next frame of play start from zero, so time outside play
        // is not counted as silence.
        watching_ = false;
        return;
    }
    WatchProgress(*table);
    // Playing is asked again because WatchProgress may just have ended the match.
    if (Playing()) CheckTurn(*table);
}

void TurnWatchdog::WatchProgress(GameplayManager& t) {
    // Any change of the counter counts as progress, not only an increase.
    if (!watching_ || t.idTurnPlayer != lastCounter_) {
        watching_ = true;
        lastCounter_ = t.idTurnPlayer;
        sinceProgress_ = 0;
        return;
    }
    sinceProgress_ += Time::deltaTime();
    if (sinceProgress_ < noProgressSeconds) return;
    if (TableNetworkOnline* net = TableNetworkOnline::Instance)
        net->EndAsNetworkError("the turn has not moved and its player has not been heard from for " +
                                   std::to_string(static_cast<int>(noProgressSeconds)) + " s",
                               true);
}

void TurnWatchdog::CheckTurn(GameplayManager& t) {
    // Runs of failed checks belong to the local player's own turn; clearing them here keeps them
    // from carrying over to a later one.
    if (t.idMainPlayer != t.SeatToPlay()) {
        t.countErrorNetwork = 0;
        disagreeing_ = 0;
        return;
    }
    t.timeCheck += Time::deltaTime();
    if (t.timeCheck < kCheckSeconds) return;
    RequestAllClient_IdTurnPlayerCheck_RPC();
    // The answers to this question come later: the ones compared are those to the last one.
    const int seats = t.maxPlayer;
    // The bound keeps CheckOf from returning null in the loop and the index inside lastAnswers_.
    if (seats >= 2 && seats <= 4) {
        bool equal = true, moved = false;
        for (int seat = 0; seat < seats; ++seat) {
            const int answer = *CheckOf(t, seat);
            equal = equal && answer == t.idTurnPlayerCheck1;
            // One changed seat is enough. From 7,7,7,7 to 8,7,8,8 the counters disagree but moved,
            // so countErrorNetwork is 0 and disagreeing_ becomes 1; the same 8,7,8,8 at the next
            // check gives 1 and 2.
            moved = moved || answer != lastAnswers_[seat];
            lastAnswers_[seat] = answer;
        }
        ++checksMade;
        if (equal) {
            t.countErrorNetwork = 0;
            disagreeing_ = 0;
        } else {
            ++checksFailed;
            // A table whose frames stalled runs its turns late, the same turns: its counter moves
            // towards the others' and meets them within the lag. Counters that disagree and stand
            // still are tables apart; so are counters that keep moving past that lag.
            t.countErrorNetwork = moved ? 0 : t.countErrorNetwork + 1;
            // disagreeing_ is incremented inside this call, and the limit tested below depends on
            // it.
            longestDisagreement = std::max(longestDisagreement, ++disagreeing_);
            Log("TurnWatchdog: the turn counters disagree (" + std::to_string(t.idTurnPlayerCheck1) + ", " +
                std::to_string(t.idTurnPlayerCheck2) + ", " + std::to_string(t.idTurnPlayerCheck3) + ", " +
                std::to_string(t.idTurnPlayerCheck4) + ")" +
                (moved ? ", some moved since the last check"
                       : ", check " + std::to_string(t.countErrorNetwork) + " in a row without a move"));
        }
    }
    if (t.countErrorNetwork >= kFailedChecksToEnd) {
        if (TableNetworkOnline* net = TableNetworkOnline::Instance)
            net->EndAsNetworkError(
                "the turn counters disagreed at " + std::to_string(t.countErrorNetwork) + " checks in a row", true);
    } else if (disagreeing_ >= kDisagreeingChecksToEnd) {
        if (TableNetworkOnline* net = TableNetworkOnline::Instance)
            net->EndAsNetworkError("the turn counters disagreed at " + std::to_string(disagreeing_) +
                                       " checks in a row, moving but never meeting",
                                   true);
    }
    t.timeCheck = 0;
}

// Only asks; nothing waits for the replies, which arrive through OnRpc.
void TurnWatchdog::RequestAllClient_IdTurnPlayerCheck_RPC() {
    if (net::NetworkClient* client = OnlineSession::CurrentClient(); client && client->InRoom())
        client->Rpc(RemoteCalls::kTableView, RemoteCalls::RequestAllClient_IdTurnPlayerCheck,
                    net::RpcTarget::AllViaServer, {});
}

void TurnWatchdog::RequestAllClient_IdTurnPlayerCheck() {
    GameplayManager* table = GameplayManager::Instance;
    if (table) SetIdTurnPlayerCheck_RPC(table->idMainPlayer, table->idTurnPlayer);
}

// Sends the local seat's counter instead of storing it; OnRpc writes it to the table when the call
// is received.
void TurnWatchdog::SetIdTurnPlayerCheck_RPC(int idPlayer, int value) {
    if (net::NetworkClient* client = OnlineSession::CurrentClient(); client && client->InRoom())
        client->Rpc(RemoteCalls::kTableView, RemoteCalls::SetIdTurnPlayerCheck, net::RpcTarget::AllViaServer,
                    {std::int32_t{idPlayer}, std::int32_t{value}});
}

void TurnWatchdog::SetIdTurnPlayerCheck(int idPlayer, int value) {
    GameplayManager* table = GameplayManager::Instance;
    if (!table) return;
    if (int* check = CheckOf(*table, idPlayer)) *check = value;
}

void TurnWatchdog::OnRpc(const net::RpcEvent& call) {
    if (call.view != RemoteCalls::kTableView) return;
    const bool request = call.name == RemoteCalls::RequestAllClient_IdTurnPlayerCheck;
    const bool answer = call.name == RemoteCalls::SetIdTurnPlayerCheck;
    if (!request && !answer) return;
    net::NetworkClient* client = OnlineSession::CurrentClient();
    RoomNetworkManager* room = RoomNetworkManager::Instance;
    GameplayManager* table = GameplayManager::Instance;
    if (!client || !room || !table) return;
    const std::string who = "player " + std::to_string(call.sender);
    if (request) {
        if (!call.args.empty() || room->SeatOfActor(call.sender) < 0) {
            LogWarning("TurnWatchdog: a turn check from " + who + " who holds no seat, or with parameters; ignored");
            return;
        }
        // A question from the player this table believes holds the turn: that player is alive.
        if (call.sender == room->OwnerOfSeat(table->SeatToPlay())) sinceProgress_ = 0;
        // A client without a seat has no counter to report, yet the question has already restarted
        // its silence timer above.
        if (room->SeatOfActor(client->LocalActor()) < 0) return;
        const double now = engine().clock().time();
        // Refused questions leave the stored time alone, so a steady flood still gets answers:
        // after one at 10.0 s, a question at 10.3 is dropped and one at 10.6 is answered.
        if (auto it = answeredAt_.find(call.sender);
            it != answeredAt_.end() && now - it->second < kMinSecondsBetweenAnswers) {
            // One count serves all askers, so only the first refusal is logged.
            if (floodLogged_++ == 0)
                LogWarning("TurnWatchdog: " + who + " asks for the turn counter faster than every " +
                           std::to_string(kMinSecondsBetweenAnswers) + " s; the extra questions are not answered");
            return;
        }
        answeredAt_[call.sender] = now;
        RequestAllClient_IdTurnPlayerCheck();
        return;
    }
    if (!TwoInts(call)) {
        LogWarning("TurnWatchdog: \"SetIdTurnPlayerCheck\" from " + who + " is not a seat and a counter; ignored");
        return;
    }
    const int seat = std::get<std::int32_t>(call.args[0]);
    // The range is tested before the owner is looked up, and a player can write only the counter
    // of a seat it owns.
    if (seat < 0 || seat > 3 || room->OwnerOfSeat(seat) != call.sender) {
        LogWarning("TurnWatchdog: " + who + " reported the turn counter of seat " + std::to_string(seat) +
                   ", which is not theirs; ignored");
        return;
    }
    SetIdTurnPlayerCheck(seat, std::get<std::int32_t>(call.args[1]));
}

}  // namespace vex
