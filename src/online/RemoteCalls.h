#pragma once
#include <cstdint>

namespace vex {

// The remote calls of an online match, as sent, and the views they travel on. The table controller
// and the match-flow controller are scene objects, so their views are scene views (the same on
// every client); each roster object has a view of its owner's.
struct RemoteCalls {
    static constexpr std::int32_t kTableView = 1;
    static constexpr std::int32_t kMatchView = 2;
    // The table's spinning ring, whose angle the master client streams.
    static constexpr std::int32_t kRingView = 3;

    static constexpr const char* PlayACard = "PlayACard";
    static constexpr const char* CallMasterClient_PlayACard = "CallMasterClient_PlayACard";
    static constexpr const char* ExecuteDrawCard = "ExecuteDrawCard";
    static constexpr const char* CallMasterClient_NextTurn = "CallMasterClient_NextTurn";
    static constexpr const char* NextTurn = "NextTurn";
    static constexpr const char* ChooseColor = "ChooseColor";
    static constexpr const char* SyncDataBeforePlayGameForMasterClient = "SyncDataBeforePlayGameForMasterClient";
    static constexpr const char* Setup = "Setup";
    static constexpr const char* RequestAllClient_IdTurnPlayerCheck = "RequestAllClient_IdTurnPlayerCheck";
    static constexpr const char* SetIdTurnPlayerCheck = "SetIdTurnPlayerCheck";
    static constexpr const char* SetEndGameNetworkError = "SetEndGameNetworkError";
    static constexpr const char* SetEndGame = "SetEndGame";
    // The master client's decision that closes the room: sent through the server right after it
    // closed the room, so that every client (the master too) reads the player list at one point
    // of the room's order.
    static constexpr const char* CloseRoom = "CloseRoom";

    // The template name of the roster object given to network creation.
    static constexpr const char* kRosterTemplate = "InformationOnline";
};

}  // namespace vex
