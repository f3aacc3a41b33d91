/*
 * Owns the scene's network client and fans its events out. Awake chains the host's transport, the
 * metering wrapper and the client, then registers as listener; Update services the client, and
 * each callback repeats its event to the subscribers through Each. If Awake stops early, client_
 * stays null and CurrentClient returns that null, so callers have to check it.
 */
#include "online/OnlineSession.h"

#include <string>

#include "online/NetworkService.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace vex {

void OnlineSession::Awake() {
    Instance = this;
    NetworkService* service = NetworkService::Find(engine());
    if (!service || !service->makeTransport) {
        LogError("OnlineSession: this host provides no network: the online match cannot connect");
        return;
    }
    std::unique_ptr<net::Transport> inner = service->makeTransport();
    if (!inner) {
        LogError("OnlineSession: the host could not open a network transport: the online match cannot connect");
        return;
    }
    auto metered = std::make_unique<MeteredTransport>(std::move(inner));
    // Taken before the move, because transport_ knows the wrapper just as a plain Transport,
    // without counts(). It stays valid while transport_ owns the wrapper.
    metered_ = metered.get();
    transport_ = std::move(metered);
    // The client works on *transport_, which has to outlive it: client_ is declared after
    // transport_ and so is destroyed first.
    client_ = std::make_unique<net::NetworkClient>(*transport_, service->settings);
    client_->SetLog([](std::string_view line) { Log(std::string(line)); });
    client_->AddListener(this);
}

void OnlineSession::Update() {
    if (client_) client_->Service(engine().clock().unscaledTime());
}

void OnlineSession::OnDestroy() {
    if (client_) {
        // Unregistered before disconnecting, so that closing the connection sends no event into
        // controllers of a scene being torn down.
        client_->RemoveListener(this);
        client_->Disconnect();
    }
    // Another session may have taken Instance in its own Awake; that one has to stay.
    if (Instance.get() == this) Instance = nullptr;
}

MeteredTransport::Counts OnlineSession::counts() const {
    return metered_ ? metered_->counts() : MeteredTransport::Counts{};
}

void OnlineSession::Subscribe(Component* controller) {
    // A component that is no NetworkListener, or null, is dropped without a message. Subscribing
    // twice delivers each event twice.
    if (dynamic_cast<net::NetworkListener*>(controller)) subscribers_.emplace_back(controller);
}

template <typename F>
void OnlineSession::Each(F&& f) {
    // A callback may subscribe another controller: walk a copy.
    const std::vector<Ref<Component>> now = subscribers_;
    for (const Ref<Component>& ref : now) {
        Component* c = ref.get();
        // Checked right before each call, since an earlier callback of the same event may have
        // destroyed this subscriber.
        if (!c || c->destroyRequested()) continue;
        if (auto* listener = dynamic_cast<net::NetworkListener*>(c)) f(*listener);
    }
}

void OnlineSession::OnConnectedToMaster() {
    Each([](net::NetworkListener& l) { l.OnConnectedToMaster(); });
}
void OnlineSession::OnDisconnected(net::DisconnectCause cause) {
    Each([&](net::NetworkListener& l) { l.OnDisconnected(cause); });
}
void OnlineSession::OnJoinedRoom() {
    Each([](net::NetworkListener& l) { l.OnJoinedRoom(); });
}
void OnlineSession::OnJoinRandomFailed(std::string_view code, std::string_view message) {
    Each([&](net::NetworkListener& l) { l.OnJoinRandomFailed(code, message); });
}
void OnlineSession::OnCreateRoomFailed(std::string_view code, std::string_view message) {
    Each([&](net::NetworkListener& l) { l.OnCreateRoomFailed(code, message); });
}
void OnlineSession::OnPlayerEnteredRoom(std::int32_t actor) {
    Each([&](net::NetworkListener& l) { l.OnPlayerEnteredRoom(actor); });
}
void OnlineSession::OnPlayerLeftRoom(std::int32_t actor) {
    Each([&](net::NetworkListener& l) { l.OnPlayerLeftRoom(actor); });
}
void OnlineSession::OnMasterClientSwitched(std::int32_t newMaster) {
    Each([&](net::NetworkListener& l) { l.OnMasterClientSwitched(newMaster); });
}
void OnlineSession::OnRoomOpenChanged(bool open) {
    Each([&](net::NetworkListener& l) { l.OnRoomOpenChanged(open); });
}
void OnlineSession::OnInstantiate(std::int32_t view, std::string_view templateName, std::int32_t owner) {
    Each([&](net::NetworkListener& l) { l.OnInstantiate(view, templateName, owner); });
}
void OnlineSession::OnObjectDestroyed(std::int32_t view) {
    Each([&](net::NetworkListener& l) { l.OnObjectDestroyed(view); });
}
void OnlineSession::OnRpc(const net::RpcEvent& call) {
    Each([&](net::NetworkListener& l) { l.OnRpc(call); });
}
void OnlineSession::OnServerError(std::string_view code, std::string_view message) {
    LogWarning("OnlineSession: the room service refused a message (" + std::string(code) +
               "): " + std::string(message));
    Each([&](net::NetworkListener& l) { l.OnServerError(code, message); });
}

}  // namespace vex
