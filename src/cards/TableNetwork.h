#pragma once

namespace vex {

// The remote calls the card table sends during an online match. The online scenes install an
// implementation in GameplayManager::network; offline there is none and no call is sent.
// Every call goes to all players through the server (the sender applies it on the echo), except
// CallMasterClient_NextTurn_RPC, which goes to the room's master client.
class TableNetwork {
public:
    virtual ~TableNetwork() = default;
    virtual void PlayACard_RPC(int idPlayer, int idIndex) = 0;
    virtual void ExecuteDrawCard_RPC() = 0;
    virtual void CallMasterClient_NextTurn_RPC(int numberOfTurn) = 0;
    virtual void ChooseColor_RPC(int idColor) = 0;
};

}  // namespace vex
