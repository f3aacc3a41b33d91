#pragma once
#include <cstdint>
#include <string>

#include "match/MatchNetwork.h"
#include "platform/ComponentOf.h"
#include "platform/network/NetworkListener.h"

namespace vex {

// The match-flow controller's side of online play: leaving the service, closing the room, the
// search display, the player-count check and "SetEndGame".
//
// The room closes once, by one decision every client sees: the master client, finding the room
// full, closes it and sends "CloseRoom" through the server. Every client reads the player list at
// that call, at the same point of the room's order: full, and the match starts with the seats of
// that list; short (someone left meanwhile), and the master opens the room again and the search
// goes on. A client that loses its connection while searching ends the search with
// "Network error!" and the way back to the menu.
class MatchNetworkOnline : public ComponentOf<MatchNetworkOnline>, public MatchNetwork, public net::NetworkListener {
public:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void Disconnect() override;
    void CloseRoom() override;
    void CheckPlayerCount(GameManager& manager) override;
    void UpdateSearch(GameManager& manager) override;
    void SendSetEndGame() override;

    // "mm:ss" of whole minutes and the remaining whole seconds.
    static std::string SearchClock(float seconds);

    void OnRpc(const net::RpcEvent& call) override;
    void OnMasterClientSwitched(std::int32_t newMaster) override;
    void OnDisconnected(net::DisconnectCause cause) override;
    // Random mode: no room to join and none could be opened: a search that cannot end.
    void OnCreateRoomFailed(std::string_view code, std::string_view message) override;

    // The search ended by a lost connection ("Network error!" is on screen).
    bool searchLost() const { return searchLost_; }
    static constexpr const char* kSearchLostText = "Network error!";

private:
    void TakeCloseDecision(GameManager& manager);
    bool closeSent_ = false;
    bool searchLost_ = false;
};

}  // namespace vex
