#pragma once
#include <climits>
#include <cstdint>
#include <deque>
#include <string>

#include "cards/TableNetwork.h"
#include "platform/ComponentOf.h"
#include "platform/EngineRef.h"
#include "platform/Routine.h"
#include "platform/network/NetworkListener.h"

namespace vex {

class GameplayManager;

// The card table's side of the match protocol: the senders of the table's remote calls, their
// receivers with the sender checks, the master client's deal and its relay of a kept card.
//
// The decisions of the players (a play, a draw, a keep, a colour) are taken in the server's
// order, each once the local table has reached the point where its sender could make it: a client
// whose table runs a little behind waits for its own turn change or flight to finish instead of
// refusing a call that is only early. Then the call is checked: one from a player who does not
// hold the turn seat is ignored with a log line; a decision of the turn seat that the table cannot
// take (a card the matching rule refuses, a second draw, a colour outside 0-3) ends the match as a
// network error on every client, as does a call that waits longer than kDecisionWaitSeconds while
// the local table stands still (a table behind the others, its frames having stalled, takes the same
// turns late; each turn change it makes restarts the wait).
class TableNetworkOnline : public ComponentOf<TableNetworkOnline>, public TableNetwork, public net::NetworkListener {
public:
    static inline EngineRef<TableNetworkOnline> Instance;

    RoutineHandle cNextTurn_RPC;
    static constexpr float kKeepRelayWait = 0.75f;
    static constexpr double kDecisionWaitSeconds = 10.0;

    TableNetworkOnline() = default;
    TableNetworkOnline(const TableNetworkOnline&) = delete;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- senders (TableNetwork) ----
    void PlayACard_RPC(int idPlayer, int idIndex) override;
    void ExecuteDrawCard_RPC() override;
    void CallMasterClient_NextTurn_RPC(int numberOfTurn) override;
    void ChooseColor_RPC(int idColor) override;
    void CallMasterClient_PlayACard_RPC(int idPlayer, int idIndex);
    // The master client's relay of a keep: "NextTurn" 0.75 s later; a newer request replaces a
    // waiting one.
    void NextTurn_RPC(int numberOfTurn);
    Routine HandleNextTurn_RPC(int numberOfTurn);

    // ---- the deal ----
    // Shuffles, deals the four hands in blocks and sends the deal (master client).
    void SetupBeforePlayGameOnlineForMasterClient();
    void SyncDataBeforePlayGameForMasterClient_RPC(int idTurnPlayerValue);

    // Ends the match as a network error with a log line that says why; `tellOthers` also sends
    // "SetEndGameNetworkError" so that every client ends it.
    void EndAsNetworkError(const std::string& why, bool tellOthers);

    void OnRpc(const net::RpcEvent& call) override;

    // Calls taken but not yet applied, and what became of the others (for tests and figures).
    size_t pendingCalls() const { return queue_.size(); }
    int callsApplied = 0, callsIgnored = 0;
    int nextTurnsApplied = 0;
    int keepsRelayed = 0, keepsReplaced = 0;  // master: keeps of distinct turns, and later ones that replaced one

private:
    enum class Outcome { Applied, Ignored, Wait, Failed };
    struct Pending {
        net::RpcEvent call;
        double since = 0;  // arrival, or the local table's last turn change while it waited
        int serial = 0;    // the local table's turn when `since` was set
    };

    void ReceiveDeal(const net::RpcEvent& call);
    void ProcessQueue();
    Outcome TryApply(const net::RpcEvent& call, std::string& why);
    Outcome TryPlay(const net::RpcEvent& call, std::string& why);
    Outcome TryDraw(const net::RpcEvent& call, std::string& why);
    Outcome TryColor(const net::RpcEvent& call, std::string& why);
    Outcome TryKeep(const net::RpcEvent& call, std::string& why);
    Outcome TryNextTurn(const net::RpcEvent& call, std::string& why);
    // The table has dealt and no turn change, draw or play of this turn is under way: a decision
    // for this turn can be judged now.
    bool TurnSettled(const GameplayManager& table) const;
    // Counts the turns this client has seen: the key of the one-play, one-draw, one-colour rules.
    int TurnSerial(const GameplayManager& table) const;
    bool OwnsTurnSeat(const GameplayManager& table, std::int32_t actor) const;
    bool Send(const char* name, net::RpcTarget target, const net::NetValues& args);

    std::deque<Pending> queue_;
    mutable int seenCounter_ = INT_MIN;
    mutable int turnSerial_ = 0;
    int finalCounter_ = -1;   // the turn (serial) whose play, or keep, was taken
    bool finalWild_ = false;  // that play was a wild card
    int drawCounter_ = -1;    // the turn of the last chosen draw
    int colourCounter_ = -1;  // the turn of the last colour
    int keepCounter_ = -1;    // master: the turn whose keep is being relayed
    bool dealTaken_ = false;
    // This client dealt the hands itself (as a room's master), whether or not its deal came back: a
    // client that left that room for another before the echo holds those hands all the same.
    bool dealtHere_ = false;
    bool ended_ = false;
};

}  // namespace vex
