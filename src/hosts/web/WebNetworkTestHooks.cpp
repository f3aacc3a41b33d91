// Hooks for the browser tests of the page's connection, with no game scene: connect the page's
// client, meet in a room by a key, send a call, and read what the client saw. Off until the page
// turns the test hooks on (?test=1); until then the exports do nothing and answer nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "hosts/web/WebHost.h"
#include "platform/network/NetworkClient.h"
#include "platform/network/NetworkListener.h"
#include "platform/network/ProtocolCodec.h"

#define VEX_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace vex {

namespace {

// Records what the page's client reports; meets by join-random and, with no room to join, opens
// one that lists the key, as matchmaking does.
class NetworkProbe : public net::NetworkListener {
public:
    explicit NetworkProbe(net::NetworkClient& client) : client_(&client) { client_->AddListener(this); }
    ~NetworkProbe() override {
        if (client_) client_->RemoveListener(this);
    }
    bool Watches(const net::NetworkClient& client) const { return client_ == &client; }
    // The client went with its host (a second vex_start): nothing of it is touched any more.
    void Forget() { client_ = nullptr; }

    void Meet(std::string key, int maxPlayers) {
        key_ = std::move(key);
        maxPlayers_ = maxPlayers;
        client_->JoinRandomRoom(Props(), maxPlayers_);
    }

    void OnConnectedToMaster() override { Add({{"e", "connected"}, {"region", client_->Region()}}); }
    void OnDisconnected(net::DisconnectCause cause) override {
        Add({{"e", "disconnected"}, {"cause", net::CauseName(cause)}});
    }
    void OnJoinedRoom() override {
        Add({{"e", "joined"}, {"room", client_->CurrentRoom().name}, {"actor", client_->LocalActor()}});
    }
    void OnJoinRandomFailed(std::string_view code, std::string_view) override {
        Add({{"e", "joinRandomFailed"}, {"code", std::string(code)}});
        client_->CreateRoom(net::RoomOptions{maxPlayers_, Props(), {key_}});
    }
    void OnPlayerEnteredRoom(std::int32_t actor) override { Add({{"e", "playerJoined"}, {"actor", actor}}); }
    void OnPlayerLeftRoom(std::int32_t actor) override { Add({{"e", "playerLeft"}, {"actor", actor}}); }
    void OnServerError(std::string_view code, std::string_view) override {
        Add({{"e", "serverError"}, {"code", std::string(code)}});
    }
    // Each parameter with its kind, so that a test sees an int stay an int and a float a float.
    void OnRpc(const net::RpcEvent& call) override {
        net::Json args = net::Json::array();
        for (const net::NetValue& v : call.args) {
            if (const auto* i = std::get_if<std::int32_t>(&v)) args.push_back({{"int", *i}});
            if (const auto* f = std::get_if<float>(&v)) args.push_back({{"float", *f}});
            if (const auto* s = std::get_if<std::string>(&v)) args.push_back({{"string", *s}});
            if (const auto* a = std::get_if<net::StringArray>(&v)) args.push_back({{"strings", *a}});
        }
        Add({{"e", "rpc"}, {"view", call.view}, {"name", call.name}, {"from", call.sender}, {"args", std::move(args)}});
    }

    // {"state":…,"actor":…,"master":…,"players":[…],"ping":…,"events":[…]}
    const std::string& Report() {
        net::Json players = net::Json::array();
        for (std::int32_t a : client_->PlayerList()) players.push_back(a);
        const net::Json report{{"state", client_->StateName()},     {"actor", client_->LocalActor()},
                               {"master", client_->MasterClient()}, {"players", std::move(players)},
                               {"ping", client_->Ping()},           {"events", events_}};
        text_ = report.dump(-1, ' ', false, net::Json::error_handler_t::replace);
        return text_;
    }
    const std::string& text() const { return text_; }

private:
    net::NetProperties Props() const { return {{key_, net::NetValue(key_)}}; }
    void Add(net::Json event) { events_.push_back(std::move(event)); }

    net::NetworkClient* client_;
    std::string key_;
    int maxPlayers_ = 0;
    net::Json events_ = net::Json::array();
    std::string text_;
};

std::unique_ptr<NetworkProbe> g_probe;

WebHost* HookedHost() {
    WebHost* host = ActiveWebHost();
    if (!host || !host->testHooks()) return nullptr;
    host->engine().MakeCurrent();
    if (g_probe && !g_probe->Watches(host->network())) {
        g_probe->Forget();
        g_probe.reset();
    }
    if (!g_probe) g_probe = std::make_unique<NetworkProbe>(host->network());
    return host;
}

std::string Bytes(const char* ptr, uint32_t length) { return std::string(ptr, length); }

}  // namespace

}  // namespace vex

// Connects the page's client with this game version; 1 when the connection started.
VEX_EXPORT("vex_test_net_connect") int32_t vex_test_net_connect(const char* version, uint32_t length) {
    vex::WebHost* host = vex::HookedHost();
    return host && host->network().Connect(vex::Bytes(version, length)) ? 1 : 0;
}

// Joins a random room that lists the key (property name = value = key) and has this size, or
// opens one.
VEX_EXPORT("vex_test_net_meet") void vex_test_net_meet(const char* key, uint32_t length, int32_t maxPlayers) {
    if (vex::HookedHost()) vex::g_probe->Meet(vex::Bytes(key, length), maxPlayers);
}

// Sends the call on scene view 1 to the target (0-4) with one parameter of each kind: the text,
// the int 7, the float 0.5 and the strings ["a", text]; 1 when the client sent it.
VEX_EXPORT("vex_test_net_rpc")
int32_t vex_test_net_rpc(const char* name, uint32_t nameLength, const char* text, uint32_t textLength, int32_t target) {
    vex::WebHost* host = vex::HookedHost();
    if (!host || target < 0 || target >= vex::net::kRpcTargetCount) return 0;
    const std::string t = vex::Bytes(text, textLength);
    const vex::net::NetValues args{t, std::int32_t{7}, 0.5f, vex::net::StringArray{"a", t}};
    return host->network().Rpc(1, vex::Bytes(name, nameLength), static_cast<vex::net::RpcTarget>(target), args) ? 1 : 0;
}

VEX_EXPORT("vex_test_net_disconnect") void vex_test_net_disconnect() {
    if (vex::WebHost* host = vex::HookedHost()) host->network().Disconnect();
}

// Builds the report of the page's client (JSON, see NetworkProbe::Report); its length, 0 while the
// hooks are off. vex_test_net_report_text points at the report built last.
VEX_EXPORT("vex_test_net_report") uint32_t vex_test_net_report() {
    return vex::HookedHost() ? static_cast<uint32_t>(vex::g_probe->Report().size()) : 0;
}

VEX_EXPORT("vex_test_net_report_text") uintptr_t vex_test_net_report_text() {
    return vex::g_probe ? reinterpret_cast<uintptr_t>(vex::g_probe->text().data()) : 0;
}
