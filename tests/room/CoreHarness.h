#pragma once
// A recording front for the room core: every connection's received messages, decoded, and its close.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/network/ProtocolCodec.h"
#include "server/core/RoomCore.h"

namespace vex::test {

using net::Json;
using server::ConnId;

class RecordingSink : public server::RoomSink {
public:
    struct Conn {
        std::vector<Json> received;
        std::size_t bytesReceived = 0;
        bool closed = false;
        int closeCode = 0;
        std::string closeReason;
    };
    std::size_t Send(ConnId id, const server::SharedBytes& bytes) override {
        Json m;
        if (!net::ProtocolCodec::Decode(*bytes, m)) m = Json{{"t", "<undecodable>"}};
        conns[id].received.push_back(m);
        conns[id].bytesReceived += bytes->size();
        lastShared[id] = bytes;
        return backlog[id];
    }
    void Close(ConnId id, net::CloseCode code, std::string_view reason) override {
        conns[id].closed = true;
        conns[id].closeCode = static_cast<int>(code);
        conns[id].closeReason = std::string(reason);
    }
    std::map<ConnId, Conn> conns;
    std::map<ConnId, std::size_t> backlog;  // what Send reports, settable by a test
    std::map<ConnId, server::SharedBytes> lastShared;
};

// A room core on a clock the test moves, with helpers that speak the protocol as a client would.
class CoreHarness {
public:
    explicit CoreHarness(server::ServerSettings settings = {}) : core(settings, sink) {
        core.SetLog([this](std::string_view line) { log.emplace_back(line); });
    }

    // Connects and says hello with the given game version; returns the connection id.
    ConnId Hello(const std::string& game = "1.2") {
        const ConnId id = nextId++;
        core.Connect(id, now, peer);
        Send(id, Json{{"t", "hello"}, {"v", net::kProtocolVersion}, {"game", game}});
        return id;
    }
    void Send(ConnId id, const Json& m) { core.OnMessage(id, net::ProtocolCodec::Encode(m), now); }
    void SendRaw(ConnId id, std::string_view bytes) { core.OnMessage(id, bytes, now); }

    ConnId Create(int max, const Json& props, const Json& lobby, const std::string& game = "1.2") {
        const ConnId id = Hello(game);
        Send(id, Json{{"t", "create"}, {"max", max}, {"props", props}, {"lobby", lobby}});
        return id;
    }
    ConnId JoinRandom(const Json& props, int max, const std::string& game = "1.2") {
        const ConnId id = Hello(game);
        Send(id, Json{{"t", "joinRandom"}, {"props", props}, {"max", max}});
        return id;
    }
    void Rpc(ConnId id, int view, const std::string& name, net::RpcTarget target, Json args = Json::array()) {
        Send(id,
             Json{{"t", "rpc"}, {"view", view}, {"name", name}, {"target", static_cast<int>(target)}, {"args", args}});
    }

    std::vector<Json>& Received(ConnId id) { return sink.conns[id].received; }
    // Messages of one type that a connection received, in order.
    std::vector<Json> OfType(ConnId id, const std::string& type) {
        std::vector<Json> out;
        for (const auto& m : Received(id)) {
            if (m.value("t", "") == type) out.push_back(m);
        }
        return out;
    }
    const Json* Last(ConnId id, const std::string& type) {
        auto& r = Received(id);
        for (auto it = r.rbegin(); it != r.rend(); ++it) {
            if (it->value("t", "") == type) return &*it;
        }
        return nullptr;
    }
    // The room name a connection joined, or "" when it did not join.
    std::string RoomOf(ConnId id) {
        const Json* j = Last(id, "joined");
        return j ? j->value("room", "") : "";
    }
    std::int32_t ActorOf(ConnId id) {
        const Json* j = Last(id, "joined");
        return j ? j->value("actor", 0) : 0;
    }
    // Names of the rpc deliveries of a connection, in order.
    std::vector<std::string> RpcNames(ConnId id) {
        std::vector<std::string> out;
        for (const auto& m : OfType(id, "rpc")) out.push_back(m.value("name", ""));
        return out;
    }
    void Clear() {
        for (auto& [id, c] : sink.conns) c.received.clear();
    }

    RecordingSink sink;
    server::RoomCore core;
    double now = 100.0;
    std::string peer;  // the address the next connections come from (empty: none)
    ConnId nextId = 1;
    std::vector<std::string> log;
};

}  // namespace vex::test
