#pragma once
#include "match/MatchNetwork.h"
#include "platform/ComponentOf.h"
#include "platform/network/NetworkListener.h"

namespace vex {

// The match-flow controller's side of online play: leaving the service, closing the room, the
// search display, the player-count check and "SetEndGame".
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
};

}  // namespace vex
