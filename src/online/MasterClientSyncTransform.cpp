/*
 * Gives an object the same starting position on every client. The master client sends its own
 * position once, from Start or OnJoinedRoom, whichever first finds it in a room; every receiver
 * checks the call in OnRpc before SyncPosition moves the object. Offline, Start removes both the
 * component and the object's network view.
 */
#include "online/MasterClientSyncTransform.h"

#include <cmath>
#include <string>

#include "match/GameManager.h"
#include "online/NetworkView.h"
#include "online/OnlineSession.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace vex {

// The view is fetched here because Start and the RPC methods all depend on it; without one,
// nothing is sent or accepted.
void MasterClientSyncTransform::Awake() {
    view = gameObject()->GetComponent<NetworkView>();
    if (OnlineSession* session = OnlineSession::Instance) session->Subscribe(this);
}

void MasterClientSyncTransform::Start() {
    GameManager* gm = GameManager::Instance;
    // A missing GameManager does not count as offline; only a missing client or a manager that
    // says so does.
    if (!OnlineSession::CurrentClient() || (gm && !gm->isOnline())) {
        if (view) Destroy(view.get());
        Destroy(this);
        return;
    }
    // Covers an object that starts when the room is already joined; otherwise SyncPosition_RPC
    // returns early and OnJoinedRoom sends later.
    if (net::NetworkClient* client = OnlineSession::CurrentClient(); client->IsMasterClient())
        SyncPosition_RPC(gameObject()->transform().position());
}

void MasterClientSyncTransform::OnJoinedRoom() {
    if (net::NetworkClient* client = OnlineSession::CurrentClient(); client && client->IsMasterClient())
        SyncPosition_RPC(gameObject()->transform().position());
}

void MasterClientSyncTransform::SyncPosition_RPC(Vector3 position) {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (sent_ || !client || !client->InRoom() || !view) return;
    // Set only after the guards pass, so a call made before the room is joined does not use up the
    // single send.
    sent_ = true;
    client->Rpc(view->viewID, kSyncPosition, net::RpcTarget::AllBuffered,
                {std::int32_t{view->viewID}, position.x, position.y, position.z});
}

void MasterClientSyncTransform::SyncPosition(std::int32_t viewID, float x, float y, float z) {
    if (!view || viewID != view->viewID) return;
    gameObject()->transform().SetPosition(Vector3{x, y, z});
}

void MasterClientSyncTransform::OnRpc(const net::RpcEvent& call) {
    // The listener also hears calls meant for other views or methods; those are passed over
    // without a log line.
    if (!view || call.view != view->viewID || call.name != kSyncPosition) return;
    net::NetworkClient* client = OnlineSession::CurrentClient();
    const auto& a = call.args;
    // The argument types must be tested before std::get, which throws on a mismatch. The finite
    // check after it keeps NaN and infinity out of the transform.
    const bool shaped = a.size() == 4 && std::holds_alternative<std::int32_t>(a[0]) &&
                        std::holds_alternative<float>(a[1]) && std::holds_alternative<float>(a[2]) &&
                        std::holds_alternative<float>(a[3]);
    if (!shaped || !std::isfinite(std::get<float>(a[1])) || !std::isfinite(std::get<float>(a[2])) ||
        !std::isfinite(std::get<float>(a[3]))) {
        LogWarning("MasterClientSyncTransform: \"SyncPosition\" from player " + std::to_string(call.sender) +
                   " is not a view and three finite coordinates; ignored");
        return;
    }
    // Only the master client places the object for everybody.
    if (!client || call.sender != client->MasterClient()) {
        LogWarning("MasterClientSyncTransform: \"SyncPosition\" from player " + std::to_string(call.sender) +
                   ", not the master client; ignored");
        return;
    }
    SyncPosition(std::get<std::int32_t>(a[0]), std::get<float>(a[1]), std::get<float>(a[2]), std::get<float>(a[3]));
}

}  // namespace vex
