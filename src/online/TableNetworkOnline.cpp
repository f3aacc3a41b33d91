/*
 * Carries the moves of an online table between the clients and applies them in order of arrival. A
 * sender method only puts a call on the network; OnRpc receives it, checks its shape and sender
 * and queues it, and ProcessQueue hands the head of the queue to a Try method. That method applies
 * the call, ignores it, asks to wait or fails, and a failure or too long a wait ends the match.
 * The deal bypasses the queue through ReceiveDeal. The per-turn marks, such as finalCounter_ and
 * drawCounter_, hold values of TurnSerial.
 */
#include "online/TableNetworkOnline.h"

#include <optional>
#include <utility>

#include "audio/SoundManager.h"
#include "cards/GameplayManager.h"
#include "rules/TableRules.h"
#include "rules/TableState.h"
#include "match/GameManager.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "online/RoomNetworkManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace vex {

namespace {

bool IsInt(const net::NetValues& a, size_t i) { return i < a.size() && std::holds_alternative<std::int32_t>(a[i]); }
// Call it only for an index that IsInt or Shaped has accepted: operator[] checks no bounds, and
// std::get throws on another type.
int IntAt(const net::NetValues& a, size_t i) { return std::get<std::int32_t>(a[i]); }

// The count must match exactly, so an extra argument is refused like a missing one. The Try
// methods rely on this check and read their arguments without testing them again.
bool Shaped(const net::RpcEvent& call, size_t ints) {
    if (call.args.size() != ints) return false;
    for (size_t i = 0; i < ints; ++i)
        if (!IsInt(call.args, i)) return false;
    return true;
}

std::string Who(std::int32_t actor) { return "player " + std::to_string(actor); }

}  // namespace

void TableNetworkOnline::Awake() {
    Instance = this;
    if (OnlineSession* session = OnlineSession::Instance) session->Subscribe(this);
}

void TableNetworkOnline::Start() {
    if (GameplayManager* table = GameplayManager::Instance) table->network = this;
}

void TableNetworkOnline::OnDestroy() {
    // Both pointers are cleared only while they still point here, so that a successor already
    // registered keeps its place.
    if (GameplayManager* table = GameplayManager::Instance; table && table->network == this) table->network = nullptr;
    if (Instance.get() == this) Instance = nullptr;
}

// The one way out for all calls of the table. It addresses them to kTableView, the view OnRpc
// filters on, and returns false with a warning when there is no room to send to.
bool TableNetworkOnline::Send(const char* name, net::RpcTarget target, const net::NetValues& args) {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client || !client->InRoom()) {
        LogWarning(std::string("TableNetworkOnline: \"") + name + "\" cannot be sent outside a room");
        return false;
    }
    return client->Rpc(RemoteCalls::kTableView, name, target, args);
}

// ---------------------------------------------------------------- senders

void TableNetworkOnline::PlayACard_RPC(int idPlayer, int idIndex) {
    Send(RemoteCalls::PlayACard, net::RpcTarget::AllViaServer, {std::int32_t{idPlayer}, std::int32_t{idIndex}});
}

// Asks the master client to play for a seat. Its OnRpc checks that the sender owns the seat and
// then sends PlayACard to all.
void TableNetworkOnline::CallMasterClient_PlayACard_RPC(int idPlayer, int idIndex) {
    Send(RemoteCalls::CallMasterClient_PlayACard, net::RpcTarget::MasterClient,
         {std::int32_t{idPlayer}, std::int32_t{idIndex}});
}

void TableNetworkOnline::ExecuteDrawCard_RPC() { Send(RemoteCalls::ExecuteDrawCard, net::RpcTarget::AllViaServer, {}); }

void TableNetworkOnline::CallMasterClient_NextTurn_RPC(int numberOfTurn) {
    Send(RemoteCalls::CallMasterClient_NextTurn, net::RpcTarget::MasterClient, {std::int32_t{numberOfTurn}});
}

void TableNetworkOnline::ChooseColor_RPC(int idColor) {
    Send(RemoteCalls::ChooseColor, net::RpcTarget::AllViaServer, {std::int32_t{idColor}});
}

// Stopping the earlier routine drops a relay that still waits, so of two calls within
// kKeepRelayWait only the later one is sent. TryKeep uses this to replace a keep.
void TableNetworkOnline::NextTurn_RPC(int numberOfTurn) {
    StopRoutine(&cNextTurn_RPC);
    cNextTurn_RPC = StartRoutine(HandleNextTurn_RPC(numberOfTurn));
}

Routine TableNetworkOnline::HandleNextTurn_RPC(int numberOfTurn) {
    co_await WaitSeconds(kKeepRelayWait);
    Send(RemoteCalls::NextTurn, net::RpcTarget::AllViaServer, {std::int32_t{numberOfTurn}});
    co_await NextFrame();
}

// ---------------------------------------------------------------- the deal

void TableNetworkOnline::SetupBeforePlayGameOnlineForMasterClient() {
    GameplayManager* table = GameplayManager::Instance;
    if (!table) return;
    const int first = Random::Range(0, table->maxPlayer);
    // FirstCounter is asked only for tables of two to four seats; at any other size the table's
    // present counter is sent.
    const int counter = table->maxPlayer >= 2 && table->maxPlayer <= 4
                            ? TableRules::FirstCounter(table->maxPlayer, first)
                            : table->idTurnPlayer;
    // The deal is composed apart from the table: this table takes it, as every other does, when it
    // comes back from the server (ReceiveDeal). A deal made again (the first master left) replaces
    // the first one there.
    std::vector<std::string> pile = table->ShuffledDeck();
    std::vector<std::string>* hands[4] = {&table->listIdCardPlayer1Input, &table->listIdCardPlayer2Input,
                                          &table->listIdCardPlayer3Input, &table->listIdCardPlayer4Input};
    // Cards leave the front of the pile one whole hand at a time. With seven cards each, the first
    // hand takes cards 0 to 6, the second 7 to 13, and the pile keeps everything from card 28 on.
    // Four hands are filled at any table size, each is cleared first so that a second deal does
    // not add to the first, and an empty pile cuts a hand short.
    for (std::vector<std::string>* ids : hands) {
        ids->clear();
        for (int i = 0; i < table->numberOfCardStartGame && !pile.empty(); ++i) {
            ids->push_back(pile.front());
            pile.erase(pile.begin());
        }
    }
    // The rest becomes the pile. All five lists must be in place before the sync call below, which
    // reads them from the table.
    table->listIdWattingCardInput = std::move(pile);
    dealtHere_ = true;
    SyncDataBeforePlayGameForMasterClient_RPC(counter);
}

void TableNetworkOnline::SyncDataBeforePlayGameForMasterClient_RPC(int idTurnPlayerValue) {
    GameplayManager* table = GameplayManager::Instance;
    if (!table) return;
    // The buffered target makes the server keep the deal for players who join later. The order of
    // the arguments is a contract with ReceiveDeal: counter, pile, then the four hands.
    Send(RemoteCalls::SyncDataBeforePlayGameForMasterClient, net::RpcTarget::AllViaServerBuffered,
         {std::int32_t{idTurnPlayerValue}, table->listIdWattingCardInput, table->listIdCardPlayer1Input,
          table->listIdCardPlayer2Input, table->listIdCardPlayer3Input, table->listIdCardPlayer4Input});
}

// Runs on every client, the dealing one included, which passes own as true. A deal from a wrong
// sender or one that comes too late is only ignored, while a bad deal from the master client ends
// the match, since this table then has nothing to play with.
void TableNetworkOnline::ReceiveDeal(const net::RpcEvent& call) {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    GameplayManager* table = GameplayManager::Instance;
    GameManager* gm = GameManager::Instance;
    if (!client || !table) return;
    if (call.sender != client->MasterClient()) {
        LogWarning("TableNetworkOnline: " + Who(call.sender) + ", not the master client, sent a deal; ignored");
        return;
    }
    if (gm && (gm->statusGame == GameManager::StatusGame::Playing || gm->statusGame == GameManager::StatusGame::End)) {
        LogWarning("TableNetworkOnline: a deal arrived after the match began; ignored");
        return;
    }
    const auto& a = call.args;
    bool shaped = a.size() == 6 && IsInt(a, 0);
    // The loop runs only if the size was right, so a[i] exists, and it stops at the first argument
    // of another type.
    for (size_t i = 1; shaped && i < 6; ++i) shaped = std::holds_alternative<net::StringArray>(a[i]);
    if (!shaped) {
        // The others are not told: the same call goes to them, and they run the same checks on it.
        EndAsNetworkError("the deal from the master client is not a turn counter and five lists of cards", false);
        return;
    }
    const bool own = call.sender == client->LocalActor();
    TableRules::Deal deal;
    deal.counter = IntAt(a, 0);
    deal.pile = std::get<net::StringArray>(a[1]);
    // The hands start at argument 2: seat 0 reads a[2] and seat 3 reads a[5].
    for (int seat = 0; seat < 4; ++seat) deal.hands[seat] = std::get<net::StringArray>(a[seat + 2]);
    // An empty text from CheckDeal means the deal is accepted; any other text is the reason for
    // the refusal.
    if (std::string wrong = TableRules::CheckDeal(deal, table->maxPlayer, table->numberOfCardStartGame);
        !wrong.empty()) {
        EndAsNetworkError("the deal from the master client is refused (" + wrong + ")", false);
        return;
    }
    // A second deal (the first master left, or this client moved to an older room) replaces the first
    // one: the table takes each deal on a new table.
    if (!table->SyncDataBeforePlayGameForMasterClient(
            IntAt(a, 0), std::get<net::StringArray>(a[1]), std::get<net::StringArray>(a[2]),
            std::get<net::StringArray>(a[3]), std::get<net::StringArray>(a[4]), std::get<net::StringArray>(a[5]),
            own)) {
        EndAsNetworkError("the deal from the master client does not hold the deck", false);
        return;
    }
    dealTaken_ = true;
}

// ---------------------------------------------------------------- receivers

void TableNetworkOnline::OnRpc(const net::RpcEvent& call) {
    if (call.view != RemoteCalls::kTableView) return;
    net::NetworkClient* client = OnlineSession::CurrentClient();
    RoomNetworkManager* room = RoomNetworkManager::Instance;
    if (!client || !room) return;
    const std::string& name = call.name;
    if (name == RemoteCalls::SyncDataBeforePlayGameForMasterClient) {
        ReceiveDeal(call);
        return;
    }
    // The turn watchdog takes its own calls.
    if (name == RemoteCalls::RequestAllClient_IdTurnPlayerCheck || name == RemoteCalls::SetIdTurnPlayerCheck) return;
    const bool fromMaster = call.sender == client->MasterClient();
    // Once the seats are frozen, a player who left still counts as seated. A master client past
    // the table's size has no seat and is let through by fromMaster.
    const bool seated = room->SeatOfActor(call.sender) >= 0;
    if (name == RemoteCalls::SetEndGameNetworkError) {
        if (!seated && !fromMaster) {
            LogWarning("TableNetworkOnline: " + Who(call.sender) +
                       ", who holds no seat, tried to end the match; ignored");
            return;
        }
        // The sender has already addressed all clients, so passing the news on would only repeat
        // it.
        EndAsNetworkError(Who(call.sender) + " found the tables apart", false);
        return;
    }
    if (name == RemoteCalls::CallMasterClient_PlayACard) {
        if (!client->IsMasterClient() || !Shaped(call, 2)) return;
        const int seat = IntAt(call.args, 0);
        // The relayed card will carry the master client as its sender, and TryPlay then skips its
        // own ownership test. The real sender must therefore be checked against the seat here.
        if (room->OwnerOfSeat(seat) != call.sender) {
            LogWarning("TableNetworkOnline: " + Who(call.sender) + " asked to play a card of seat " +
                       std::to_string(seat) + ", which is not theirs; not relayed");
            return;
        }
        // A turn this client closed (a keep it relays, a card it took) takes no more plays: a relay
        // now would reach the others, who never saw the keep, while this client could not take it.
        if (GameplayManager* t = GameplayManager::Instance; t && finalCounter_ == TurnSerial(*t)) {
            LogWarning("TableNetworkOnline: " + Who(call.sender) + " asked to play a card of seat " +
                       std::to_string(seat) + " in a turn already closed; not relayed");
            return;
        }
        PlayACard_RPC(seat, IntAt(call.args, 1));
        return;
    }
    const bool play = name == RemoteCalls::PlayACard, draw = name == RemoteCalls::ExecuteDrawCard,
               color = name == RemoteCalls::ChooseColor, keep = name == RemoteCalls::CallMasterClient_NextTurn,
               next = name == RemoteCalls::NextTurn;
    if (!play && !draw && !color && !keep && !next) {
        LogWarning("TableNetworkOnline: " + Who(call.sender) + " sent the unknown call \"" + name + "\"; ignored");
        return;
    }
    // A play carries seat and hand index, a draw nothing, and the other three one number.
    const size_t ints = play ? 2 : draw ? 0 : 1;
    if (!Shaped(call, ints)) {
        LogWarning("TableNetworkOnline: \"" + name + "\" from " + Who(call.sender) +
                   " does not carry its parameters; ignored");
        return;
    }
    // Players do not pass the turn themselves: they send CallMasterClient_NextTurn, which TryKeep
    // checks and relays under the master client's name.
    if (next && !fromMaster) {
        LogWarning("TableNetworkOnline: \"NextTurn\" from " + Who(call.sender) + ", not the master client; ignored");
        return;
    }
    if (!seated && !fromMaster) {
        LogWarning("TableNetworkOnline: \"" + name + "\" from " + Who(call.sender) + ", who holds no seat; ignored");
        return;
    }
    GameManager* gm = GameManager::Instance;
    if (ended_ || (gm && gm->statusGame == GameManager::StatusGame::End)) return;
    const GameplayManager* table = GameplayManager::Instance;
    // Arrival time and turn serial are stored with the call, because ProcessQueue measures the
    // waiting time from them. The direct call to ProcessQueue takes a move at once when nothing
    // stands in its way.
    queue_.push_back({call, engine().clock().time(), table ? TurnSerial(*table) : 0});
    ProcessQueue();
}

void TableNetworkOnline::Update() {
    // TurnSerial notices a change only when it is asked. Asking every frame keeps it from missing
    // a turn whose counter has returned to its old value by the next call.
    if (GameplayManager* table = GameplayManager::Instance) TurnSerial(*table);
    ProcessQueue();
}

// Takes calls strictly in order of arrival. A head that must wait holds back everything behind it,
// so a colour cannot overtake the wild card it belongs to.
void TableNetworkOnline::ProcessQueue() {
    while (!queue_.empty()) {
        GameManager* gm = GameManager::Instance;
        if (ended_ || (gm && gm->statusGame == GameManager::StatusGame::End)) {
            queue_.clear();
            return;
        }
        Pending& head = queue_.front();
        std::string why;
        const Outcome r = TryApply(head.call, why);
        if (r == Outcome::Wait) {
            // The waiting time counts within one turn: when the table reaches a new turn, the
            // clock starts again. A table that is several turns behind may thus catch up, as long
            // as no single turn holds the head for longer than kDecisionWaitSeconds.
            if (const GameplayManager* t = GameplayManager::Instance; t && TurnSerial(*t) != head.serial) {
                head.serial = TurnSerial(*t);
                head.since = engine().clock().time();
            }
            if (engine().clock().time() - head.since > kDecisionWaitSeconds)
                EndAsNetworkError("\"" + head.call.name + "\" from " + Who(head.call.sender) +
                                      " could not be taken for " + std::to_string(int(kDecisionWaitSeconds)) + " s",
                                  true);
            return;
        }
        // head refers into the queue and dies with pop_front, so the call is moved out first; the
        // messages below still need its name and sender.
        const net::RpcEvent call = std::move(head.call);
        queue_.pop_front();
        if (r == Outcome::Applied) ++callsApplied;
        if (r == Outcome::Ignored) {
            ++callsIgnored;
            LogWarning("TableNetworkOnline: \"" + call.name + "\" from " + Who(call.sender) + " ignored: " + why);
        } else if (r == Outcome::Failed) {
            EndAsNetworkError("\"" + call.name + "\" from " + Who(call.sender) + " cannot be taken: " + why, true);
            return;
        }
    }
}

// Gives each turn its own number. If the counter is seen as 3, 4 and 3 again, the serial goes up
// each time, so a mark left in the first of these turns does not match the third. Though const,
// the method updates what it has seen, so the order of calls matters.
int TableNetworkOnline::TurnSerial(const GameplayManager& t) const {
    // A turn change always takes more than a frame, so a counter seen to differ is a new turn
    // (the counter itself comes back to old values when the direction turns).
    if (t.idTurnPlayer != seenCounter_) {
        seenCounter_ = t.idTurnPlayer;
        ++turnSerial_;
    }
    return turnSerial_;
}

// True when no turn change or draw is running and no card has closed this turn. A draw does not
// set finalCounter_, so once it has run its course the turn is open again for the drawn card to be
// played or kept.
bool TableNetworkOnline::TurnSettled(const GameplayManager& t) const {
    return !t.cNextTurn && !t.cExecuteDrawCard && !t.cHandleDrawCardWhenNoCardToPlay && finalCounter_ != TurnSerial(t);
}

bool TableNetworkOnline::OwnsTurnSeat(const GameplayManager& t, std::int32_t actor) const {
    RoomNetworkManager* room = RoomNetworkManager::Instance;
    return room && room->OwnerOfSeat(t.SeatToPlay()) == actor;
}

TableNetworkOnline::Outcome TableNetworkOnline::TryApply(const net::RpcEvent& call, std::string& why) {
    GameplayManager* table = GameplayManager::Instance;
    GameManager* gm = GameManager::Instance;
    if (!table || !gm) return Outcome::Ignored;
    // Nothing is decided before this client has dealt and shown the first player.
    if (gm->statusGame != GameManager::StatusGame::Playing || !table->isStartGame || table->cHandleChooseFirstPlayer)
        return Outcome::Wait;
    if (call.name == RemoteCalls::PlayACard) return TryPlay(call, why);
    if (call.name == RemoteCalls::ExecuteDrawCard) return TryDraw(call, why);
    if (call.name == RemoteCalls::ChooseColor) return TryColor(call, why);
    if (call.name == RemoteCalls::CallMasterClient_NextTurn) return TryKeep(call, why);
    // OnRpc queues five names and four are handled above, so only NextTurn is left.
    return TryNextTurn(call, why);
}

// Plays a card for the seat that holds the turn. A wrong seat, sender or hand index is ignored and
// the match goes on. A card that exists but may not be played means that this table and the
// sender's no longer agree, so it fails and ends the match.
TableNetworkOnline::Outcome TableNetworkOnline::TryPlay(const net::RpcEvent& call, std::string& why) {
    GameplayManager& t = *GameplayManager::Instance;
    if (!TurnSettled(t)) return Outcome::Wait;
    const int seat = IntAt(call.args, 0), index = IntAt(call.args, 1);
    net::NetworkClient* client = OnlineSession::CurrentClient();
    const bool relayed = client && call.sender == client->MasterClient();
    if (seat != t.SeatToPlay()) {
        why = "seat " + std::to_string(seat) + " does not hold the turn";
        return Outcome::Ignored;
    }
    if (!relayed && !OwnsTurnSeat(t, call.sender)) {
        why = "the sender does not hold seat " + std::to_string(seat);
        return Outcome::Ignored;
    }
    const auto& ids = t.IdListOf(seat);
    const auto& cards = t.CardListOf(seat);
    // Ids and card objects are kept in two lists, so the index must fit both, and the card object
    // must exist.
    if (index < 0 || index >= static_cast<int>(ids.size()) || index >= static_cast<int>(cards.size()) ||
        !cards[index]) {
        why = "seat " + std::to_string(seat) + " holds no card at hand index " + std::to_string(index);
        return Outcome::Ignored;
    }
    TableRules::Face face;
    if (!TableRules::ParseCardId(ids[index], face.value, face.colour) ||
        !TableRules::CanPlay(face, t.TopFace(), t.idColorChoose)) {
        why = "the card \"" + ids[index] + "\" may not be played on this table";
        return Outcome::Failed;
    }
    // The rules the table follows have the last word (after a draw, only the drawn card).
    if (std::string refused = t.RulesRefuse(rules::PlayMove{seat, index}); !refused.empty()) {
        why = refused;
        return Outcome::Failed;
    }
    // The marks are set before the card is played, so they carry the serial of this turn whatever
    // PlayACard does to the counter. From here on TurnSettled is false and later moves wait for
    // the next turn; finalWild_ tells TryColor whether a colour may follow.
    finalCounter_ = TurnSerial(t);
    finalWild_ = TableRules::IsWild(face.value);
    t.PlayACard(seat, index);
    return Outcome::Applied;
}

TableNetworkOnline::Outcome TableNetworkOnline::TryDraw(const net::RpcEvent& call, std::string& why) {
    GameplayManager& t = *GameplayManager::Instance;
    if (!TurnSettled(t)) return Outcome::Wait;
    if (!OwnsTurnSeat(t, call.sender)) {
        why = "the sender does not hold the turn seat " + std::to_string(t.SeatToPlay());
        return Outcome::Ignored;
    }
    // A draw leaves the turn open, so it needs a mark of its own: finalCounter_ would not stop a
    // second draw in the same turn.
    if (drawCounter_ == TurnSerial(t)) {
        why = "seat " + std::to_string(t.SeatToPlay()) + " already drew by choice in this turn";
        return Outcome::Failed;
    }
    // The rules the table follows have the last word; steps of the table still owed are waited for.
    if (std::string refused = t.RulesRefuse(rules::DrawMove{t.SeatToPlay()}); !refused.empty()) {
        if (t.rulesState.phase == rules::Phase::Owed) return Outcome::Wait;
        why = refused;
        return Outcome::Failed;
    }
    drawCounter_ = TurnSerial(t);
    t.ExecuteDrawCard();
    return Outcome::Applied;
}

// Unlike the other moves, a colour belongs to a turn that is already closed, because the wild card
// has set finalCounter_. It therefore cannot simply wait for TurnSettled.
TableNetworkOnline::Outcome TableNetworkOnline::TryColor(const net::RpcEvent& call, std::string& why) {
    GameplayManager& t = *GameplayManager::Instance;
    const bool owner = OwnsTurnSeat(t, call.sender);
    if (finalCounter_ != TurnSerial(t)) {
        // No card of this turn has been taken yet: early, or a colour nobody was asked for.
        if (!TurnSettled(t)) return Outcome::Wait;
        why = "no wild card waits for a colour";
        // From the player whose turn it is, a stray colour shows that the tables differ and ends
        // the match; from anybody else it is only ignored.
        return owner ? Outcome::Failed : Outcome::Ignored;
    }
    if (!owner) {
        why = "the sender does not hold the turn seat " + std::to_string(t.SeatToPlay());
        return Outcome::Ignored;
    }
    const int colour = IntAt(call.args, 0);
    // finalWild_ is false when the turn was closed by a plain or a kept card, and colourCounter_
    // matches when this turn's colour has already been chosen.
    if (!finalWild_ || colourCounter_ == TurnSerial(t)) {
        why = "no wild card waits for a colour";
        return Outcome::Failed;
    }
    if (colour < 0 || colour > 3) {
        why = "colour " + std::to_string(colour) + " is not a colour of the deck";
        return Outcome::Failed;
    }
    if (!t.isWaitingChoose) return Outcome::Wait;  // the wild card is still on its way
    if (std::string refused = t.RulesRefuse(rules::ChooseColourMove{t.SeatToPlay(), colour}); !refused.empty()) {
        why = refused;
        return Outcome::Failed;
    }
    // Marked before ChooseColor runs, so that a second colour in the same turn is refused.
    colourCounter_ = TurnSerial(t);
    t.ChooseColor(colour);
    return Outcome::Applied;
}

TableNetworkOnline::Outcome TableNetworkOnline::TryKeep(const net::RpcEvent& call, std::string& why) {
    GameplayManager& t = *GameplayManager::Instance;
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client || !client->IsMasterClient()) {
        why = "this client is not the master client";
        return Outcome::Ignored;
    }
    const int turns = IntAt(call.args, 0);
    // A newer request while the relay of this turn's keep waits replaces it: one "NextTurn".
    // Only the turn seat's owner asks, and a kept card passes the turn by one seat.
    auto refused = [&]() -> std::optional<Outcome> {
        if (!OwnsTurnSeat(t, call.sender)) {
            why = "the sender does not hold the turn seat " + std::to_string(t.SeatToPlay());
            return Outcome::Ignored;
        }
        if (turns != 1) {
            why = "a kept card passes the turn by one seat, not " + std::to_string(turns);
            return Outcome::Failed;
        }
        return std::nullopt;
    };
    // This must come before the TurnSettled test: the first keep has already closed the turn, so
    // its replacement would otherwise wait instead of taking its place.
    if (cNextTurn_RPC && keepCounter_ == TurnSerial(t)) {
        if (auto outcome = refused()) return *outcome;
        ++keepsReplaced;
        NextTurn_RPC(turns);
        return Outcome::Applied;
    }
    if (!TurnSettled(t)) return Outcome::Wait;
    // Checked only once the turn is settled; before that, SeatToPlay may still name the seat of an
    // earlier turn, and a rightful request would be ignored.
    if (auto outcome = refused()) return *outcome;
    // The turn closes here at once, although the relay leaves only after kKeepRelayWait. In
    // between, OnRpc relays no further plays for it, and finalWild_ set to false makes TryColor
    // refuse a colour.
    finalCounter_ = TurnSerial(t);
    finalWild_ = false;
    keepCounter_ = TurnSerial(t);
    ++keepsRelayed;
    NextTurn_RPC(turns);
    return Outcome::Applied;
}

TableNetworkOnline::Outcome TableNetworkOnline::TryNextTurn(const net::RpcEvent& call, std::string& why) {
    GameplayManager& t = *GameplayManager::Instance;
    // TurnSettled would not do here: on the master client TryKeep has already set finalCounter_
    // for this very turn, so the call would wait for a turn change that only it can bring.
    if (t.cNextTurn || t.cExecuteDrawCard || t.cHandleDrawCardWhenNoCardToPlay) return Outcome::Wait;
    // The keep was made on a drawn card that waited. A table behind the others may still be taking
    // an earlier turn's play (its card in flight, the turns it passes not begun): the keep is of a
    // later turn, and passing the turn now would lose those steps.
    if (t.rulesState.phase != rules::Phase::Dealing && t.rulesState.phase != rules::Phase::Drawn) return Outcome::Wait;
    const int turns = IntAt(call.args, 0);
    if (turns != 1) {
        why = "the turn passes by one seat after a kept card, not " + std::to_string(turns);
        return Outcome::Failed;
    }
    ++nextTurnsApplied;
    t.NextTurn(turns);
    return Outcome::Applied;
}

// Ends the match once; later calls return at the first tests. tellOthers is true for trouble met
// in the queue, which other tables may not have seen, and false for a bad deal or an end that
// another client reported.
void TableNetworkOnline::EndAsNetworkError(const std::string& why, bool tellOthers) {
    if (ended_) return;
    GameManager* gm = GameManager::Instance;
    if (gm && gm->statusGame == GameManager::StatusGame::End) return;
    // Set before the send and before SetEndGame, so that a call arriving from now on is neither
    // queued nor able to end the match a second time.
    ended_ = true;
    queue_.clear();
    LogError("TableNetworkOnline: " + why + "; the match ends as a network error");
    if (tellOthers) Send(RemoteCalls::SetEndGameNetworkError, net::RpcTarget::AllViaServer, {});
    // The flag is raised before SetEndGame, so it already holds while the end is being set up.
    if (GameplayManager* table = GameplayManager::Instance) table->isNetworkError = true;
    if (gm) gm->SetEndGame();
    if (SoundManager::Instance) SoundManager::Instance->PlaySoundWin();
}

}  // namespace vex
