#pragma once
#include <cstdint>
#include <string>

#include "platform/ComponentOf.h"
#include "platform/network/NetworkListener.h"

namespace vex {

// Brings a player of the online random mode into a room with strangers of the same mode: connects
// when the scene starts and asks for a random room carrying the mode's matchmaking key, to be opened
// by the server in the same step when none is free. The seating is the room controller's work.
class ConnectAndJoinRandomRoom : public ComponentOf<ConnectAndJoinRandomRoom>, public net::NetworkListener {
public:
    bool AutoConnect = true;
    std::uint8_t Version = 1;
    bool ConnectInUpdate = true;
    int sizeRoom = 2;

    void Start() override;
    void Update() override;

    // "VexoluneTypeGame" + type + "SizeRoom" + size.
    static std::string MatchmakingKey(int typeGame, int sizeRoomValue);
    // Version "." build index of the active scene.
    std::string GameVersion() const;

    void OnConnectedToMaster() override;
    void OnJoinRandomFailed(std::string_view code, std::string_view message) override;
    void OnCreateRoomFailed(std::string_view code, std::string_view message) override;
    void OnDisconnected(net::DisconnectCause cause) override;
    void OnJoinedRoom() override;

private:
    void JoinRandom();
    // The room of the mode: the matchmaking key as its one property, listed for matching.
    net::RoomOptions RoomToOpen() const;
};

}  // namespace vex
