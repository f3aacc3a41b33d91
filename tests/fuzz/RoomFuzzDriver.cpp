/*
 * Plays fuzz input as a session against either the server's RoomCore or a NetworkClient, chosen by
 * the first byte. Both runs first bring their subject into a room with fixed messages, then Reader
 * cuts the rest into records that deliver raw bytes, trigger an action or move a clock. Time comes
 * from a local variable instead of the system, so a given input replays the same way. The sink and
 * the scripted transport stand where the network would be and abort if the code under test sends
 * something that does not decode. The seeds are built with the same record layout.
 */
#include "fuzz/RoomFuzzDriver.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/network/NetworkClient.h"
#include "platform/network/ProtocolCodec.h"
#include "server/core/RoomCore.h"

namespace vex::fuzz {
namespace {

using net::Json;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "room fuzz invariant broken: %s\n", what);
    std::abort();
}

// Input layout after the mode byte: records of [op][length lo][length hi][payload]. The low three bits
// of op pick a connection, the rest pick the action.
struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    // A length beyond the end is cut to what is left, so nearly any bytes form a usable record: 08
    // 05 00 followed by two bytes gives op 8 with a payload of 2. Fewer than three bytes end the
    // run. The payload is a view into the input, not a copy.
    bool Next(std::uint8_t& op, std::string_view& payload) {
        if (end - p < 3) return false;
        op = p[0];
        std::size_t len = p[1] | (static_cast<std::size_t>(p[2]) << 8);
        p += 3;
        if (len > static_cast<std::size_t>(end - p)) len = static_cast<std::size_t>(end - p);
        payload = std::string_view(reinterpret_cast<const char*>(p), len);
        p += len;
        return true;
    }
};

class CheckingSink : public server::RoomSink {
public:
    std::size_t Send(server::ConnId, const server::SharedBytes& bytes) override {
        Json m;
        if (!net::ProtocolCodec::Decode(*bytes, m)) Fail("the server sent an undecodable message");
        if (net::ProtocolCodec::TypeOf(m).empty()) Fail("the server sent a message without a type");
        // Whatever the last backlog record set is reported for every send, which lets the input
        // imitate a slow receiver.
        return backlog;
    }
    // Nothing is done here, and RunCore keeps the id in its table, so later records can still
    // address a connection that the core has closed.
    void Close(server::ConnId, net::CloseCode, std::string_view) override {}
    std::size_t backlog = 0;
};

std::string Enc(const Json& j) { return net::ProtocolCodec::Encode(j); }

// Serves as both the name and the value of the room property. The create and joinRandom messages
// must carry the same pair for the join to match the room.
const std::string kKey = "VexoluneTypeGame2SizeRoom4";

void RunCore(Reader r) {
    server::ServerSettings s;
    // Low limits let a short input reach them. Eight connections is also the size of the id table
    // in this function.
    s.maxRooms = 4;
    s.maxConnections = 8;
    s.maxBufferedCallsPerRoom = 16;
    s.maxObjectsPerActor = 4;
    s.floodMaxRefused = 50;
    CheckingSink sink;
    server::RoomCore core(s, sink);
    core.SetLog([](std::string_view) {});
    double now = 1;
    server::ConnId ids[8];
    server::ConnId nextId = 1;
    // Encoded once: every run starts from the same room layout and spends its time on the input.
    static const std::string hello = Enc(Json{{"t", "hello"}, {"v", net::kProtocolVersion}, {"game", "1.2"}});
    static const std::string create =
        Enc(Json{{"t", "create"}, {"max", 4}, {"props", {{kKey, kKey}}}, {"lobby", {kKey}}});
    static const std::string instantiate =
        Enc(Json{{"t", "instantiate"}, {"view", 1001}, {"tpl", "InformationOnline"}});
    static const std::string join = Enc(Json{{"t", "joinRandom"}, {"max", 4}, {"props", {{kKey, kKey}}}});
    static const std::string createSmall = Enc(Json{{"t", "create"}, {"max", 2}});
    // Leaves the connections in different states: 0 to 4 are connected and greeted, 5 is connected
    // without a hello, and 6 and 7 have ids that the core has not been told about.
    for (int i = 0; i < 8; ++i) {
        ids[i] = nextId++;
        if (i < 6) core.Connect(ids[i], now);
        if (i < 5) core.OnMessage(ids[i], hello, now);
    }
    // The room must exist before 1 and 2 ask for a random one. Connection 3 gets a room for two,
    // and 4 stays greeted but outside any room, ready for the input to use.
    core.OnMessage(ids[0], create, now);
    core.OnMessage(ids[0], instantiate, now);
    for (int i : {1, 2}) core.OnMessage(ids[i], join, now);
    core.OnMessage(ids[3], createSmall, now);

    std::uint8_t op;
    std::string_view payload;
    while (r.Next(op, payload)) {
        const int c = op & 7;
        // Op 9 is 1 * 8 + 1, so it reconnects connection 1. Action 0 and those from 4 up hand the
        // payload to the core as a raw message.
        switch (op >> 3) {
            case 1:  // drop and reconnect
                core.Disconnect(ids[c], now);
                // A fresh id is used on each reconnect, so traces of the old connection cannot be
                // mistaken for the new one. Disconnecting first also keeps the table within the
                // eight allowed connections.
                ids[c] = nextId++;
                core.Connect(ids[c], now);
                core.OnMessage(ids[c], hello, now);
                break;
            case 2:  // time passes
                // One byte counts quarter steps: 0x28 is 40 and moves the clock by 10, 0xff moves
                // it by 63.75, and an empty payload moves it by 0.25. The clock can stand still
                // but not run backwards.
                now += (payload.empty() ? 1 : static_cast<std::uint8_t>(payload[0])) * 0.25;
                core.Tick(now);
                break;
            case 3:  // the front reports a backlog for what follows
                // The byte counts units of 8 KiB, so 0x80 reports 1 MiB. The cast to an unsigned
                // byte comes first because a negative char would widen to a huge size.
                sink.backlog =
                    payload.empty() ? 0 : static_cast<std::size_t>(static_cast<std::uint8_t>(payload[0])) << 13;
                break;
            default: core.OnMessage(ids[c], payload, now); break;
        }
        // Checked after every record, so a broken cap stops the run at the record that caused it.
        const auto st = core.Stats();
        if (st.rooms > s.maxRooms) Fail("more rooms than the cap");
        if (st.connections > s.maxConnections) Fail("more connections than the cap");
    }
    // Covers the whole table, including ids that never connected or that the core has already
    // closed, so Disconnect has to accept those too. With all players gone, a remaining room is a
    // leak.
    for (auto id : ids) core.Disconnect(id, now);
    if (core.Stats().rooms != 0) Fail("rooms left after every player disconnected");
}

// A transport whose server side is the fuzz input.
class ScriptedTransport : public net::Transport {
public:
    // The connection opens without delay, but the client learns of it when it next polls the
    // queue.
    void Open() override { events.push_back({net::TransportEvent::Kind::Opened, {}, 0, {}}); }
    void Send(std::string_view bytes) override {
        Json m;
        if (!net::ProtocolCodec::Decode(bytes, m)) Fail("the client sent an undecodable message");
    }
    // Events still waiting are dropped, so messages from the old connection do not reach the
    // client after it closes or reconnects.
    void Close() override { events.clear(); }
    bool Poll(net::TransportEvent& out) override {
        if (events.empty()) return false;
        out = std::move(events.front());
        events.pop_front();
        return true;
    }
    std::deque<net::TransportEvent> events;
};

class Observer : public net::StreamObserver {
public:
    void OnSerializeView(net::NetStream& s) override {
        if (s.IsWriting()) {
            s.SendNext(1.5f);
            s.SendNext(std::string("x"));
        } else {
            // Reads until the stream is exhausted instead of expecting the two values written
            // above, since incoming items may hold any number and type of values.
            while (s.ReceiveNext() != nullptr) {}
        }
    }
};

void RunClient(Reader r) {
    // Declared before the client, which refers to it, so that it is destroyed after the client.
    ScriptedTransport t;
    net::NetworkClient client(t);
    client.SetLog([](std::string_view) {});
    Observer obs;
    client.AddStreamView(5, &obs);
    // View 1001 belongs to the object instantiated below, and view 5 is the one used for the
    // PlayACard calls.
    client.AddStreamView(1001, &obs);
    double now = 1;
    auto deliver = [&](std::string bytes) {
        t.events.push_back({net::TransportEvent::Kind::Message, std::move(bytes), 0, {}});
    };
    static const std::string welcome = Enc(Json{{"t", "welcome"}, {"v", 1}, {"region", "local"}});
    static const std::string joined = Enc(Json{{"t", "joined"},
                                               {"room", "room-1"},
                                               {"actor", 2},
                                               {"master", 1},
                                               {"max", 4},
                                               {"open", true},
                                               {"props", {{kKey, kKey}}},
                                               {"lobby", {kKey}},
                                               {"players", {1, 2}}});
    static const std::string object =
        Enc(Json{{"t", "instantiate"}, {"view", 1001}, {"tpl", "InformationOnline"}, {"owner", 1}});
    // The order follows the handshake: open, welcome, join request, then the joined reply. The
    // Service calls between them let the client take in one step before the next. It ends up as
    // actor 2 in a room whose master, actor 1, owns the object.
    client.Connect("1.2");
    client.Service(now);
    deliver(welcome);
    client.Service(now);
    client.JoinRandomRoom({{kKey, kKey}}, 4);
    deliver(joined);
    deliver(object);
    client.Service(now);

    std::uint8_t op;
    std::string_view payload;
    while (r.Next(op, payload)) {
        // The upper bits pick the action as in RunCore, but here the low three bits set the time
        // step. Action 0 and those from 7 up deliver the payload as a server message.
        switch (op >> 3) {
            case 1: client.Rpc(5, "PlayACard", net::RpcTarget::AllViaServer, {std::int32_t{1}, std::int32_t{2}}); break;
            case 2: client.Instantiate("Card"); break;
            case 3: client.SetRoomOpen(false); break;
            case 4: client.LeaveRoom(); break;
            case 5:
                // The close code varies with the low bits of op: 40 gives 1480 and 47 gives 1739.
                t.events.push_back({net::TransportEvent::Kind::Closed, {}, static_cast<std::uint16_t>(op * 37u), {}});
                break;
            case 6:
                if (!client.IsConnected()) client.Connect("1.2");
                break;
            default: deliver(std::string(payload)); break;
        }
        // Moves the clock by 0 to 0.35. Service runs even when the step is zero, so the event or
        // call from this record is handled before the next one.
        now += 0.05 * (op & 7);
        client.Service(now);
    }
}

}  // namespace

void RunRoomFuzzInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no mode byte to read. Otherwise an even first byte selects the core and
    // an odd one the client.
    if (size == 0) return;
    Reader r{data + 1, data + size};
    if ((data[0] & 1) == 0) {
        RunCore(r);
    } else {
        RunClient(r);
    }
}

std::vector<std::string> RoomFuzzSeeds() {
    // Writes the length low byte first, as Reader expects: 300 bytes become 2c 01. Two bytes hold
    // the length, so a payload must stay below 65536.
    auto rec = [](std::uint8_t op, const std::string& payload) {
        std::string out;
        out += static_cast<char>(op);
        out += static_cast<char>(payload.size() & 0xff);
        out += static_cast<char>(payload.size() >> 8);
        return out + payload;
    };
    const auto rpc = [](int view, const char* name, int target, Json args) {
        return Enc(Json{{"t", "rpc"}, {"view", view}, {"name", name}, {"target", target}, {"args", std::move(args)}});
    };
    std::vector<std::string> seeds;
    // Core sessions.
    seeds.push_back(std::string(1, '\0') + rec(1, rpc(5, "PlayACard", 2, {1, 3})) +
                    rec(2, rpc(1001, "Setup", 3, {1, "Bob", 1000, -1})) +
                    rec(0, rpc(5, "SyncDataBeforePlayGameForMasterClient", 3, {4445, {"7_2", "13_4"}, {"1_0"}})) +
                    rec(1, rpc(5, "CallMasterClient_NextTurn", 4, {1})) +
                    rec(2, rpc(5, "SyncPosition", 1, {1001, 0.5, 1.0, -2.0})));
    // Connection 4 asks for the last of the four places, creates an object and streams its
    // position. Then 0 closes the room to newcomers and reconnects, the clock moves by 10, and 1
    // leaves to create a room of its own.
    seeds.push_back(std::string(1, '\0') +
                    rec(4, Enc(Json{{"t", "joinRandom"}, {"max", 4}, {"props", {{kKey, kKey}}}})) +
                    rec(4, Enc(Json{{"t", "instantiate"}, {"view", 4001}, {"tpl", "InformationOnline"}})) +
                    rec(4, Enc(Json{{"t", "stream"}, {"items", {{4001, {1.0, 2.0, 3.0}}}}})) +
                    rec(0, Enc(Json{{"t", "setOpen"}, {"open", false}})) + rec(8 + 0, "") + rec(16, "\x28") +
                    rec(1, Enc(Json{{"t", "leave"}})) +
                    rec(1, Enc(Json{{"t", "create"}, {"max", 3}, {"props", {{"a", 1}}}, {"lobby", {"a"}}})));
    // Connection 5 has not been greeted yet, so its hello counts, and it names game "1.3" where
    // the others use "1.2". The call from 2 then runs under a reported backlog of 1 MiB, and 3
    // asks for a second room while it already has one.
    seeds.push_back(std::string(1, '\0') + rec(5, Enc(Json{{"t", "hello"}, {"v", 1}, {"game", "1.3"}})) +
                    rec(5, Enc(Json{{"t", "ping"}, {"c", 12.5}})) + rec(24, "\x80") + rec(2, rpc(5, "X", 0, {})) +
                    rec(16, "\xff") + rec(3, Enc(Json{{"t", "create"}, {"max", 2}})));
    // Client sessions.
    seeds.push_back(std::string(1, '\1') +
                    rec(0, Enc(Json{{"t", "rpc"}, {"view", 5}, {"name", "NextTurn"}, {"args", {1}}, {"from", 1}})) +
                    rec(0, Enc(Json{{"t", "playerJoined"}, {"actor", 3}})) +
                    rec(0, Enc(Json{{"t", "stream"}, {"from", 1}, {"items", {{1001, {1.0, "x"}}}}})) + rec(8, "") +
                    rec(16, "") + rec(0, Enc(Json{{"t", "playerLeft"}, {"actor", 1}, {"master", 2}})) +
                    rec(0, Enc(Json{{"t", "pong"}, {"c", 1.0}})) +
                    rec(0, Enc(Json{{"t", "roomUpdated"}, {"open", false}})) + rec(32, "") +
                    rec(0, Enc(Json{{"t", "left"}})));
    // Op 40 closes the connection with code 1480, and 48 then connects again, which needs the
    // client to be disconnected first.
    seeds.push_back(std::string(1, '\1') +
                    rec(0, Enc(Json{{"t", "error"}, {"code", "limit"}, {"msg", "x"}, {"re", "rpc"}})) +
                    rec(0, Enc(Json{{"t", "ping"}})) + rec(40, "") + rec(48, ""));
    return seeds;
}

}  // namespace vex::fuzz
