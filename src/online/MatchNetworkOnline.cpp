#include "online/MatchNetworkOnline.h"

#include <cmath>
#include <string>

#include "cards/GameplayManager.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "online/RoomNetworkManager.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Time.h"

namespace vex {

namespace {

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

void MatchNetworkOnline::Awake() {
    if (OnlineSession* session = OnlineSession::Instance) session->Subscribe(this);
}

void MatchNetworkOnline::Start() {
    if (GameManager* gm = GameManager::Instance) gm->network = this;
}

void MatchNetworkOnline::OnDestroy() {
    if (GameManager* gm = GameManager::Instance; gm && gm->network == this) gm->network = nullptr;
}

void MatchNetworkOnline::Disconnect() {
    if (net::NetworkClient* client = OnlineSession::CurrentClient()) client->Disconnect();
}

void MatchNetworkOnline::CloseRoom() {
    if (net::NetworkClient* client = OnlineSession::CurrentClient(); client && client->InRoom())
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
    manager.isForceToWin = true;
    manager.isWin = true;
    manager.isEndGame = true;
    manager.statusGame = GameManager::StatusGame::End;
}

std::string MatchNetworkOnline::SearchClock(float seconds) {
    const int whole = seconds < 0 ? 0 : static_cast<int>(seconds);
    return TwoDigits(whole / 60) + ":" + TwoDigits(whole % 60);
}

void MatchNetworkOnline::UpdateSearch(GameManager& manager) {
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
    if (count >= size) {
        manager.statusGame = GameManager::StatusGame::Start;
        if (Preferences::GetInt(StoredKeys::TypeGame) == StoredKeys::OnlinePrivate) manager.ClosePasswordUI();
    }
}

void MatchNetworkOnline::SendSetEndGame() {
    if (net::NetworkClient* client = OnlineSession::CurrentClient(); client && client->InRoom())
        client->Rpc(RemoteCalls::kMatchView, RemoteCalls::SetEndGame, net::RpcTarget::All, {});
}

void MatchNetworkOnline::OnRpc(const net::RpcEvent& call) {
    if (call.view != RemoteCalls::kMatchView) return;
    net::NetworkClient* client = OnlineSession::CurrentClient();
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
