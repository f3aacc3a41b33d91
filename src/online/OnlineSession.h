#pragma once
#include <memory>
#include <vector>

#include "online/MeteredTransport.h"
#include "platform/ComponentOf.h"
#include "platform/EngineRef.h"
#include "platform/Ref.h"
#include "platform/network/NetworkClient.h"
#include "platform/network/NetworkListener.h"

namespace vex {

// The online scene's connection to the room service: opens the transport the host provides,
// services the client once per frame (it is made first in the scene, so the service's callbacks
// come before every other per-frame step) and hands each event to the scene's online controllers.
// The controllers subscribe with a weak reference: one that is gone is skipped, never called.
class OnlineSession : public ComponentOf<OnlineSession>, public net::NetworkListener {
public:
    static inline EngineRef<OnlineSession> Instance;

    OnlineSession() = default;
    OnlineSession(const OnlineSession&) = delete;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Null on a host that provides no network.
    net::NetworkClient* client() { return client_.get(); }
    // The client of this engine's session; null without a session or a network.
    static net::NetworkClient* CurrentClient() {
        OnlineSession* session = Instance;
        return session ? session->client() : nullptr;
    }
    // The counts of this scene's connection (zero without one).
    MeteredTransport::Counts counts() const;
    // Listener must be the component itself (a controller of the scene).
    void Subscribe(Component* controller);

    // NetworkListener: forwarded to the subscribers.
    void OnConnectedToMaster() override;
    void OnDisconnected(net::DisconnectCause cause) override;
    void OnJoinedRoom() override;
    void OnJoinRandomFailed(std::string_view code, std::string_view message) override;
    void OnCreateRoomFailed(std::string_view code, std::string_view message) override;
    void OnPlayerEnteredRoom(std::int32_t actor) override;
    void OnPlayerLeftRoom(std::int32_t actor) override;
    void OnMasterClientSwitched(std::int32_t newMaster) override;
    void OnRoomOpenChanged(bool open) override;
    void OnInstantiate(std::int32_t view, std::string_view templateName, std::int32_t owner) override;
    void OnObjectDestroyed(std::int32_t view) override;
    void OnRpc(const net::RpcEvent& call) override;
    void OnServerError(std::string_view code, std::string_view message) override;

private:
    template <typename F>
    void Each(F&& f);

    MeteredTransport* metered_ = nullptr;
    std::unique_ptr<net::Transport> transport_;
    std::unique_ptr<net::NetworkClient> client_;
    std::vector<Ref<Component>> subscribers_;
};

}  // namespace vex
