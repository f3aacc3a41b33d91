#pragma once
#include <cstdint>

#include "platform/ComponentOf.h"
#include "platform/Ref.h"
#include "platform/Vector3.h"
#include "platform/network/NetworkListener.h"

namespace vex {

class NetworkView;

// Imposes the master client's starting position of an object on every client with one buffered
// call, "SyncPosition", sent when the master client is in its room (the room is joined after the
// scene starts, so that is when the object's view first exists for the service).
class MasterClientSyncTransform : public ComponentOf<MasterClientSyncTransform>, public net::NetworkListener {
public:
    static constexpr const char* kSyncPosition = "SyncPosition";
    Ref<NetworkView> view;

    void Awake() override;
    void Start() override;

    void SyncPosition_RPC(Vector3 position);
    void SyncPosition(std::int32_t viewID, float x, float y, float z);

    void OnJoinedRoom() override;
    void OnRpc(const net::RpcEvent& call) override;

private:
    bool sent_ = false;
};

}  // namespace vex
