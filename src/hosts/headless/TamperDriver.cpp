#include "hosts/headless/TamperDriver.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cards/GameplayManager.h"
#include "cards/TableRules.h"
#include "hosts/headless/OnlineClient.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "rules/Rules.h"

namespace vex {

void TamperDriver::Frame(OnlineClient& c) {
    GameplayManager* t = c.table();
    if (!t || !c.InMatch() || c.Ended() || !t->isStartGame) return;
    const int mine = t->idMainPlayer;
    // A card of this seat's just left its hand: the server has taken the play, and the turn has
    // moved on there too (the next seat's client cannot have answered yet). Only at such a moment is
    // a call "out of turn" surely out of turn in the server's order as well: sent while this table
    // merely shows another seat's turn, it may reach the server after the turn came to this seat,
    // and be a legal early draw.
    const std::vector<std::string>& hand = t->IdListOf(mine);
    const bool justPlayed = hand.size() + 1 == lastHand_.size();
    lastHand_ = hand;
    const double now = c.GameSeconds();
    if (now < nextAt_ && !(pendingOutOfTurn_ >= 0 && justPlayed)) return;
    c.host().engine().MakeCurrent();
    net::NetworkClient* net = OnlineSession::CurrentClient();
    if (!net || !net->InRoom() || t->maxPlayer < 2) return;
    using T = net::RpcTarget;
    // The card of the out-of-turn play: one the matching rule refuses on this table, if any.
    int index = 0;
    for (int i = 0; i < static_cast<int>(hand.size()); ++i) {
        TableRules::Face f;
        if (TableRules::ParseCardId(hand[static_cast<size_t>(i)], f.value, f.colour) &&
            !TableRules::CanPlay(f, t->TopFace(), t->idColorChoose)) {
            index = i;
            break;
        }
    }
    int kind = 0;
    if (pendingOutOfTurn_ >= 0) {
        if (!justPlayed) return;
        kind = pendingOutOfTurn_;
        pendingOutOfTurn_ = -1;
        // The server's table now: this table's rules state with the steps that follow by themselves
        // (a block or a penalty card of two seats gives the turn straight back). A call that would be
        // legal there is no tampering: it waits for a later play.
        rules::TableState there = t->rulesState;
        rules::Rules::Settle(there, nullptr);
        const rules::TableMove probe = kind == DrawOutOfTurn ? rules::TableMove{rules::DrawMove{mine}}
                                                             : rules::TableMove{rules::PlayMove{mine, index}};
        if (there.phase == rules::Phase::Dealing || rules::Rules::Apply(there, probe).ok()) {
            pendingOutOfTurn_ = kind;
            return;
        }
    } else {
        nextAt_ = now + std::uniform_real_distribution<double>(2.0, 6.0)(random_);
        kind = static_cast<int>(random_() % kKinds);
        if (kind == DrawOutOfTurn || kind == UnplayableOutOfTurn) {
            pendingOutOfTurn_ = kind;  // sent once this seat's next play has gone out
            return;
        }
        // The master client may pass the turn: a NextTurn of its own is no forgery.
        if (kind == ForgedNextTurn && net->IsMasterClient()) return;
    }
    bool ok = false;
    switch (kind) {
        case OtherSeatsCard:
            ok = net->Rpc(RemoteCalls::kTableView, RemoteCalls::CallMasterClient_PlayACard, T::MasterClient,
                          {std::int32_t{(mine + 1) % t->maxPlayer}, std::int32_t{0}});
            break;
        case DrawOutOfTurn:
            ok = net->Rpc(RemoteCalls::kTableView, RemoteCalls::ExecuteDrawCard, T::AllViaServer, {});
            break;
        case UnplayableOutOfTurn:
            ok = net->Rpc(RemoteCalls::kTableView, RemoteCalls::PlayACard, T::AllViaServer,
                          {std::int32_t{mine}, std::int32_t{index}});
            break;
        case ForgedNextTurn:
            ok = net->Rpc(RemoteCalls::kTableView, RemoteCalls::NextTurn, T::AllViaServer, {std::int32_t{1}});
            break;
        default:
            ok = net->Rpc(RemoteCalls::kTableView, RemoteCalls::ChooseColor, T::AllViaServer,
                          {std::int32_t{4 + static_cast<int>(random_() % 4)}});
            break;
    }
    if (ok) ++sent_[kind];
}

int TamperDriver::total() const {
    int n = 0;
    for (int k : sent_) n += k;
    return n;
}

nlohmann::json TamperDriver::Json() const {
    nlohmann::json out = nlohmann::json::object();
    for (int k = 0; k < kKinds; ++k) out[kNames[k]] = sent_[k];
    return out;
}

}  // namespace vex
