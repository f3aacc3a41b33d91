#include "hosts/headless/TamperDriver.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cards/GameplayManager.h"
#include "cards/TableRules.h"
#include "hosts/headless/OnlineClient.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"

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
    bool justPlayed = hand.size() + 1 == lastHand_.size();
    if (justPlayed && t->maxPlayer == 2) {
        // With two seats a block or a penalty card gives the turn straight back.
        for (const std::string& id : lastHand_) {
            const int left = static_cast<int>(std::count(lastHand_.begin(), lastHand_.end(), id) -
                                              std::count(hand.begin(), hand.end(), id));
            TableRules::Face f;
            if (left > 0 && TableRules::ParseCardId(id, f.value, f.colour) &&
                TableRules::LandingOf(f.value) != TableRules::Landing::PassTurn &&
                TableRules::LandingOf(f.value) != TableRules::Landing::Swap)
                justPlayed = false;
        }
    }
    lastHand_ = hand;
    const double now = c.GameSeconds();
    if (now < nextAt_ && !(pendingOutOfTurn_ >= 0 && justPlayed)) return;
    c.host().engine().MakeCurrent();
    net::NetworkClient* net = OnlineSession::CurrentClient();
    if (!net || !net->InRoom() || t->maxPlayer < 2) return;
    using T = net::RpcTarget;
    int kind = 0;
    if (pendingOutOfTurn_ >= 0) {
        if (!justPlayed) return;
        kind = pendingOutOfTurn_;
        pendingOutOfTurn_ = -1;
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
        case UnplayableOutOfTurn: {
            const auto& ids = t->IdListOf(mine);
            int index = 0;
            for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
                TableRules::Face f;
                if (TableRules::ParseCardId(ids[static_cast<size_t>(i)], f.value, f.colour) &&
                    !TableRules::CanPlay(f, t->TopFace(), t->idColorChoose)) {
                    index = i;
                    break;
                }
            }
            ok = net->Rpc(RemoteCalls::kTableView, RemoteCalls::PlayACard, T::AllViaServer,
                          {std::int32_t{mine}, std::int32_t{index}});
            break;
        }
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
