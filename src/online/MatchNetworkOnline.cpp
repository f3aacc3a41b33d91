#include "online/MatchNetworkOnline.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cards/GameplayManager.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "online/RoomNetworkManager.h"
#include "platform/Log.h"
#include "platform/network/Protocol.h"
#include "platform/Preferences.h"
#include "platform/Time.h"

namespace vex {

namespace {

// 7 gives "07"; values from 10 up are printed unchanged, so 125 stays "125".
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

void MatchNetworkOnline::Awake() {
    if (OnlineSession* session = OnlineSession::Instance) session->Subscribe(this);
}

void MatchNetworkOnline::Start() {
    if (GameManager* gm = GameManager::Instance) gm->network = this;
}

void MatchNetworkOnline::OnDestroy() {
    // The pointer is cleared only if it still refers to this object, so an implementation
    // installed since then stays in place. Leaving our own pointer there would let the manager
    // call a destroyed object.
    if (GameManager* gm = GameManager::Instance; gm && gm->network == this) gm->network = nullptr;
}

void MatchNetworkOnline::Disconnect() {
    if (net::NetworkClient* client = OnlineSession::CurrentClient()) client->Disconnect();
}

void MatchNetworkOnline::CloseRoom() {
    // The room was closed by the decision that started the match; a room still open here (a
    // master that took over meanwhile) is closed now.
    if (net::NetworkClient* client = OnlineSession::CurrentClient();
        client && client->InRoom() && client->CurrentRoom().open && client->IsMasterClient())
        client->SetRoomOpen(false);
}

void MatchNetworkOnline::CheckPlayerCount(GameManager& manager) {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    GameplayManager* table = GameplayManager::Instance;
    if (!table) return;
    const size_t players = client && client->InRoom() ? client->PlayerList().size() : 0;
    if (players >= static_cast<size_t>(table->maxPlayer)) return;
    Log("MatchNetworkOnline: the room holds " + std::to_string(players) + " of " + std::to_string(table->maxPlayer) +
        " players; the match ends");
    // Who left: the seats of the room's order at the start whose players are gone.
    if (RoomNetworkManager* room = RoomNetworkManager::Instance)
        for (int seat = 0; seat < table->maxPlayer; ++seat) {
            const std::int32_t actor = room->OwnerOfSeat(seat);
            const bool present = client && client->InRoom() &&
                                 std::find(client->PlayerList().begin(), client->PlayerList().end(), actor) !=
                                     client->PlayerList().end();
            if (!present && actor != 0 && (!client || actor != client->LocalActor())) table->seatsLeft.push_back(seat);
        }
    manager.isForceToWin = true;
    manager.isWin = true;
    manager.isEndGame = true;
    manager.statusGame = GameManager::StatusGame::End;
}

// Fractions are cut off: 75.9 gives "01:15". Negative times show "00:00", and there is no hour
// field, so 3600 gives "60:00".
std::string MatchNetworkOnline::SearchClock(float seconds) {
    const int whole = seconds < 0 ? 0 : static_cast<int>(seconds);
    return TwoDigits(whole / 60) + ":" + TwoDigits(whole % 60);
}

void MatchNetworkOnline::UpdateSearch(GameManager& manager) {
    if (searchLost_) return;  // "Network error!" stays, and the clock stops
    manager.timeSearching += Time::deltaTime();
    if (manager.timeSearchingText) manager.timeSearchingText->text = SearchClock(manager.timeSearching);
    RoomNetworkManager* room = RoomNetworkManager::Instance;
    const int count = room ? room->countPlayer : 0;
    const int size = Preferences::GetInt(StoredKeys::SizeRoom);
    if (manager.statusNetworkText) {
        manager.statusNetworkText->fontSize = 48;  // the long line on one line of its banner
        manager.statusNetworkText->text = "SEARCHING FOR PLAYER [" + std::to_string(count) + "/" +
                                          std::to_string(size) + "]" + manager.GetConnectingDots();
    }
    // Only the master decides; everyone, the master too, starts when its decision comes back.
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!closeSent_ && client && client->IsMasterClient() && count >= size &&
        static_cast<int>(client->PlayerList().size()) >= size) {
        closeSent_ = true;
        client->SetRoomOpen(false);
        client->Rpc(RemoteCalls::kMatchView, RemoteCalls::CloseRoom, net::RpcTarget::AllViaServer, {});
    }
}

void MatchNetworkOnline::TakeCloseDecision(GameManager& manager) {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client) return;
    const int size = Preferences::GetInt(StoredKeys::SizeRoom);
    const std::vector<std::int32_t>& players = client->PlayerList();
    if (static_cast<int>(players.size()) >= size) {
        if (RoomNetworkManager* room = RoomNetworkManager::Instance) {
            room->FreezeSeats(players);
            room->countPlayer = static_cast<int>(players.size());
        }
        manager.statusGame = GameManager::StatusGame::Start;
        if (Preferences::GetInt(StoredKeys::TypeGame) == StoredKeys::OnlinePrivate) manager.ClosePasswordUI();
        return;
    }
    // A player left between the master's look and its close: nobody starts, the room opens again.
    Log("MatchNetworkOnline: the room closed with " + std::to_string(players.size()) + " of " + std::to_string(size) +
        " players; it opens again and the search goes on");
    if (client->IsMasterClient()) {
        closeSent_ = false;
        client->SetRoomOpen(true);
    }
}

void MatchNetworkOnline::OnMasterClientSwitched(std::int32_t) {
    GameManager* gm = GameManager::Instance;
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!gm || !client || !client->IsMasterClient()) return;
    if (gm->statusGame != GameManager::StatusGame::Nothing &&
        gm->statusGame != GameManager::StatusGame::SearchingForPlayer)
        return;
    // The old master may have left between its close and its reopening: the room is ours to open.
    closeSent_ = false;
    if (!client->CurrentRoom().open) client->SetRoomOpen(true);
}

void MatchNetworkOnline::OnCreateRoomFailed(std::string_view code, std::string_view message) {
    GameManager* gm = GameManager::Instance;
    if (!gm || Preferences::GetInt(StoredKeys::TypeGame) == StoredKeys::OnlinePrivate) return;
    LogWarning("MatchNetworkOnline: no room could be opened (" + std::string(code) + "): " + std::string(message));
    searchLost_ = true;
    gm->ShowSearchLost(code == net::err::kServerFull ? "The server is full! Try again later." : kSearchLostText);
}

void MatchNetworkOnline::OnDisconnected(net::DisconnectCause cause) {
    GameManager* gm = GameManager::Instance;
    if (!gm || cause == net::DisconnectCause::ClientDisconnect) return;
    // A match under way whose connection went while the page was away: the quit rule decides.
    gm->ConnectionLost();
    // Before a private room is reached its own controller says why on its error popup.
    const bool privateChoosing = gm->statusGame == GameManager::StatusGame::Nothing &&
                                 Preferences::GetInt(StoredKeys::TypeGame) == StoredKeys::OnlinePrivate;
    if (privateChoosing || (gm->statusGame != GameManager::StatusGame::Nothing &&
                            gm->statusGame != GameManager::StatusGame::SearchingForPlayer))
        return;
    // A search without a connection cannot end: say so and offer the way back.
    LogWarning(std::string("MatchNetworkOnline: the connection was lost during the search (") + net::CauseName(cause) +
               ")");
    searchLost_ = true;
    gm->ShowSearchLost(kSearchLostText);
}

void MatchNetworkOnline::SendSetEndGame() {
    if (net::NetworkClient* client = OnlineSession::CurrentClient(); client && client->InRoom())
        client->Rpc(RemoteCalls::kMatchView, RemoteCalls::SetEndGame, net::RpcTarget::All, {});
}

void MatchNetworkOnline::OnRpc(const net::RpcEvent& call) {
    if (call.view != RemoteCalls::kMatchView) return;
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (call.name == RemoteCalls::CloseRoom) {
        GameManager* gm = GameManager::Instance;
        if (!client || call.sender != client->MasterClient()) {
            LogWarning("MatchNetworkOnline: \"CloseRoom\" from player " + std::to_string(call.sender) +
                       ", not the master client; ignored");
            return;
        }
        if (gm && (gm->statusGame == GameManager::StatusGame::Nothing ||
                   gm->statusGame == GameManager::StatusGame::SearchingForPlayer))
            TakeCloseDecision(*gm);
        return;
    }
    if (call.name != RemoteCalls::SetEndGame) {
        LogWarning("MatchNetworkOnline: player " + std::to_string(call.sender) + " sent the unknown call \"" +
                   call.name + "\"; ignored");
        return;
    }
    // Only the room's master client may end everybody's match this way.
    if (!client || call.sender != client->MasterClient()) {
        LogWarning("MatchNetworkOnline: \"SetEndGame\" from player " + std::to_string(call.sender) +
                   ", not the master client; ignored");
        return;
    }
    if (GameManager* gm = GameManager::Instance) gm->SetEndGame();
}

}  // namespace vex
