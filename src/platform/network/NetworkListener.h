#pragma once
// Callbacks of NetworkClient, delivered from NetworkClient::Service (and from Rpc for calls that run
// locally at once). Every callback has an empty default.
#include <cstdint>
#include <string_view>

#include "platform/network/NetworkTypes.h"

namespace vex::net {

class NetworkListener {
public:
    virtual ~NetworkListener() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(DisconnectCause cause) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRandomFailed(std::string_view code, std::string_view message) {}
    virtual void OnCreateRoomFailed(std::string_view code, std::string_view message) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(std::int32_t actor) {}
    virtual void OnPlayerLeftRoom(std::int32_t actor) {}
    virtual void OnMasterClientSwitched(std::int32_t newMaster) {}
    virtual void OnRoomOpenChanged(bool open) {}
    // A networked object made by another player (also those that existed before we joined): the
    // listener creates the local copy from the template.
    virtual void OnInstantiate(std::int32_t view, std::string_view templateName, std::int32_t owner) {}
    // A networked object whose owner left: the listener removes the local copy.
    virtual void OnObjectDestroyed(std::int32_t view) {}
    virtual void OnRpc(const RpcEvent& call) {}
    // The server refused one of our messages (code from net::err, message in plain words).
    virtual void OnServerError(std::string_view code, std::string_view message) {}
};

}  // namespace vex::net
