// Limits of the service and hostile input: each is refused with a plain message and touches no other room.
#include <gtest/gtest.h>

#include <cmath>

#include "room/CoreHarness.h"

namespace vex::test {
namespace {

using net::RpcTarget;

// Rooms made with this key are found again by JoinRandom with the same key. Tests that need a
// second, separate room use another key such as "other", so that its joiners cannot land in the
// first room.
const Json kKey = {{"k", "k"}};
const Json kLobby = Json::array({"k"});

// Gives "" when the connection got no message of that type, so comparing with a non-empty code
// also proves that a refusal arrived. A refused create is answered with createFailed, not error,
// which is why the type can be chosen.
std::string Code(CoreHarness& h, ConnId id, const char* type = "error") {
    const Json* m = h.Last(id, type);
    return m ? m->value("code", "") : "";
}

TEST(RoomLimits, OversizedAndOverlongCallsAreRefused) {
    // The cases take their sizes from the default settings, which the harness below runs on too.
    // Most of them sit exactly at a limit or one past it, and follow along when a default changes.
    server::ServerSettings s;
    struct Case {
        const char* what;
        Json args;
        // A plain label in most cases, but the thing under test in the one where the name is a
        // byte longer than maxNameBytes.
        std::string name;
        const char* code;  // nullptr: delivered
    } cases[] = {
        {"strings at the limit",
         Json::array({std::string(s.maxStringBytes, 'x'), Json::array({std::string(s.maxStringBytes, 'y')})}), "Ok",
         nullptr},
        {"string over the limit", Json::array({std::string(s.maxStringBytes + 1, 'x')}), "Long", "limit"},
        {"array element over the limit", Json::array({Json::array({std::string(s.maxStringBytes + 1, 'x')})}), "Long",
         "limit"},
        {"array over the limit", Json::array({Json(std::vector<std::string>(s.maxArrayElements + 1, "a"))}), "Long",
         "limit"},
        {"too many parameters", Json(std::vector<int>(s.maxParams + 1, 1)), "Many", "limit"},
        {"integer beyond 32 bits", Json::array({std::int64_t{1} << 40}), "Big", "limit"},
        {"array of ints is no kind", Json::array({Json::array({1, 2})}), "Ints", "limit"},
        {"map is no kind", Json::array({Json::object({{"a", 1}})}), "Map", "limit"},
        {"bool is no kind", Json::array({true}), "Bool", "limit"},
        {"call name over the limit", Json::array(), std::string(s.maxNameBytes + 1, 'n'), "limit"},
        {"message over the size limit", Json(std::vector<std::string>(17, std::string(1000, 'x'))), "Huge", "tooBig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new core for each case, so tokens spent and errors received in one case cannot show up
        // in the next.
        CoreHarness h;
        const ConnId a = h.Create(2, kKey, kLobby);
        const ConnId b = h.JoinRandom(kKey, 2);
        h.Rpc(a, 5, c.name, RpcTarget::AllViaServer, c.args);
        // The delivered case must reach b exactly once. A refused one must not reach b at all, and
        // the sender must get both the code and a readable text.
        if (c.code == nullptr) {
            EXPECT_EQ(h.RpcNames(b).size(), 1u);
        } else {
            EXPECT_TRUE(h.RpcNames(b).empty());
            EXPECT_EQ(Code(h, a), c.code);
            EXPECT_FALSE(h.Last(a, "error")->value("msg", "").empty());
        }
    }
}

TEST(RoomLimits, RoomShapeLimitsRefuseTheCreate) {
    server::ServerSettings s;
    Json manyProps = Json::object();
    // The <= makes one property more than allowed: with a limit of 10 it would add p0 to p10,
    // which is 11. The number in the name keeps the keys distinct, since equal keys would collapse
    // into one entry.
    for (std::size_t i = 0; i <= s.maxPropertiesPerRoom; ++i) manyProps["p" + std::to_string(i)] = 1;
    struct Case {
        const char* what;
        Json create;
        const char* code;
    } cases[] = {
        {"too many properties", {{"t", "create"}, {"max", 4}, {"props", manyProps}}, "limit"},
        {"property name too long",
         {{"t", "create"}, {"max", 4}, {"props", {{std::string(s.maxNameBytes + 1, 'p'), 1}}}},
         "limit"},
        {"lobby name not a string", {{"t", "create"}, {"max", 4}, {"lobby", Json::array({1})}}, "limit"},
        {"negative size", {{"t", "create"}, {"max", -1}}, "malformed"},
        {"size not an int", {{"t", "create"}, {"max", "4"}}, "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoreHarness h;
        const ConnId a = h.Hello();
        // Sent as a bare message and not through Create, because the cases need fields of the
        // wrong type or range.
        h.Send(a, c.create);
        // A refusal must also leave the connection outside any room, not just send the code.
        EXPECT_EQ(h.RoomOf(a), "");
        EXPECT_EQ(Code(h, a, "createFailed"), c.code);
    }
    // A size of 0 or above the cap gets the cap.
    CoreHarness h;
    const ConnId a = h.Hello();
    h.Send(a, Json{{"t", "create"}, {"max", 200}});
    // The joined message reports the size the room really got, so 200 coming back as the cap shows
    // that the size was lowered and the create was not refused.
    EXPECT_EQ((*h.Last(a, "joined"))["max"], s.maxPlayersPerRoom);
}

TEST(RoomLimits, ServerCapsOnRoomsConnectionsObjectsAndBuffer) {
    server::ServerSettings s;
    // The four caps are small enough to be reached one after another in a single core. The three
    // Create calls below use up all the connections, but only two of them can get a room.
    s.maxRooms = 2;
    s.maxConnections = 3;
    s.maxObjectsPerActor = 2;
    s.maxBufferedCallsPerRoom = 3;
    CoreHarness h(s);
    const ConnId a = h.Create(4, kKey, kLobby);
    h.Create(4, {{"other", 1}}, Json::array());
    const ConnId c = h.Create(4, {{"third", 1}}, Json::array());
    // The third connection itself is accepted, and only its create fails. This keeps the cap on
    // rooms apart from the cap on connections.
    EXPECT_EQ(h.RoomOf(c), "");
    EXPECT_EQ(Code(h, c, "createFailed"), "serverFull");
    // The fourth connection is turned away at Connect, before any message: the call returns false
    // and the sink sees a close with ServerFull.
    EXPECT_FALSE(h.core.Connect(99, h.now));
    EXPECT_TRUE(h.sink.conns[99].closed);
    EXPECT_EQ(h.sink.conns[99].closeCode, static_cast<int>(net::CloseCode::ServerFull));

    h.Send(a, Json{{"t", "instantiate"}, {"view", 1001}, {"tpl", "T"}});
    h.Send(a, Json{{"t", "instantiate"}, {"view", 1002}, {"tpl", "T"}});
    // The third object of the same actor, one over maxObjectsPerActor.
    h.Send(a, Json{{"t", "instantiate"}, {"view", 1003}, {"tpl", "T"}});
    EXPECT_EQ(Code(h, a), "limit");
    for (int i = 0; i < 4; ++i) h.Rpc(a, 5, "B" + std::to_string(i), RpcTarget::AllViaServerBuffered);
    // The call that finds the buffer full, B3, is refused outright. It is not delivered unbuffered
    // either, so even its sender does not see it come back.
    EXPECT_EQ(h.RpcNames(a), (std::vector<std::string>{"B0", "B1", "B2"}));
    EXPECT_EQ(Code(h, a), "limit");
}

TEST(RoomLimits, RateLimitRefusesBurstsAndDisconnectsPersistentFloods) {
    server::ServerSettings s;
    s.rateBurst = 10;
    s.rateRefillPerSecond = 5;
    s.floodMaxRefused = 30;
    s.floodWindowSeconds = 10;
    CoreHarness h(s);
    const ConnId a = h.Create(2, kKey, kLobby);  // hello and create took 2 tokens
    // Ten tokens less the two already spent leave eight, so the last two of these ten calls are
    // refused.
    for (int i = 0; i < 10; ++i) h.Rpc(a, 5, "R", RpcTarget::AllViaServer);
    EXPECT_EQ(h.RpcNames(a).size(), 8u);
    EXPECT_EQ(Code(h, a), "rateLimited");
    h.now += 1.0;  // five tokens back
    // Drops what was received so far, so the next count starts at zero and is not added to the
    // eight calls from before.
    h.Clear();
    // Six calls meet five tokens: one is refused. That makes three refusals in all, far below
    // floodMaxRefused, so the connection has to stay open.
    for (int i = 0; i < 6; ++i) h.Rpc(a, 5, "R", RpcTarget::AllViaServer);
    EXPECT_EQ(h.RpcNames(a).size(), 5u);
    EXPECT_FALSE(h.sink.conns[a].closed);
    // The clock stands still, so no token comes back and these calls are refused until the
    // connection is closed. With the three earlier refusals they go well past 30, and all of it
    // lies within about one second of the ten-second window.
    for (int i = 0; i < 40; ++i) h.Rpc(a, 5, "R", RpcTarget::AllViaServer);
    EXPECT_TRUE(h.sink.conns[a].closed);
    EXPECT_EQ(h.sink.conns[a].closeCode, static_cast<int>(net::CloseCode::RateLimited));
}

TEST(RoomLimits, IdleConnectionsArePingedThenClosed) {
    server::ServerSettings s;
    CoreHarness h(s);
    // Four connections share one clock: quiet says nothing after joining, talker sends messages,
    // mute stops before the hello, and pinger sends only frames. Each must end up with its own
    // outcome.
    const ConnId quiet = h.Create(2, kKey, kLobby);
    const ConnId talker = h.JoinRandom(kKey, 2);
    const ConnId mute = h.nextId++;
    h.core.Connect(mute, h.now);      // never says hello
    const ConnId pinger = h.Hello();  // sends only WebSocket ping (or pong) frames, every 5 s
    const double start = h.now;
    // Steps of 0.5 are exact in binary, so the fmod test below hits each multiple of five. The
    // loop runs one second past the idle timeout so that the close is seen inside it.
    for (double t = 0; t <= s.idleTimeoutSeconds + 1; t += 0.5) {
        h.now = start + t;
        // Sent before the tick of the same moment, so the tick finds the talker fresh.
        h.Send(talker, Json{{"t", "pong"}});
        if (std::fmod(t, 5.0) == 0) h.core.OnPingFrame(pinger, h.now);
        h.core.Tick(h.now);
        // The checks inside the loop catch a ping or a close that comes too early. Those after the
        // loop catch one that does not come at all.
        if (t < s.pingIntervalSeconds - 0.5) {
            EXPECT_TRUE(h.OfType(quiet, "ping").empty());
        }
        if (t < s.handshakeTimeoutSeconds) {
            EXPECT_FALSE(h.sink.conns[mute].closed);
        }
        if (t < s.idleTimeoutSeconds) {
            EXPECT_FALSE(h.sink.conns[quiet].closed);
        }
    }
    // One ping is not enough: it has to be repeated while the silence lasts.
    EXPECT_GE(h.OfType(quiet, "ping").size(), 2u);
    // A connection that sends messages by itself is not pinged, since its own traffic already
    // shows that it is alive.
    EXPECT_TRUE(h.OfType(talker, "ping").empty());
    // The close codes tell the two silences apart: after a hello it is the idle timeout, before it
    // the handshake timeout.
    EXPECT_EQ(h.sink.conns[quiet].closeCode, static_cast<int>(net::CloseCode::IdleTimeout));
    EXPECT_EQ(h.sink.conns[mute].closeCode, static_cast<int>(net::CloseCode::HandshakeTimeout));
    EXPECT_FALSE(h.sink.conns[talker].closed);
    // Ping frames alone count as a sign of life, even though this connection sent no message after
    // its hello.
    EXPECT_FALSE(h.sink.conns[pinger].closed);
    // The idle player left the room: the other one was told.
    ASSERT_NE(h.Last(talker, "playerLeft"), nullptr);
}

// The tick only walks the connections once one of them may be due, so a connection whose time is
// brought forward (a newcomer, a hello, a message on a clock that went back) must still be pinged and
// closed at the first tick past its own time. Each case runs alone, where nothing else would wake the walk.
TEST(RoomLimits, PingsAndTimeoutsComeAtTheFirstTickPastTheirTime) {
    server::ServerSettings s;
    // In ticks of 1/8 s the ping interval is 16, the idle timeout 40 and the handshake timeout 24.
    // The ticks expected below are sums of these.
    s.pingIntervalSeconds = 2;
    s.idleTimeoutSeconds = 5;
    s.handshakeTimeoutSeconds = 3;
    struct Case {
        const char* what;
        int connectAt;               // ticks of 1/8 s from the start (exact in binary)
        int helloAt;                 // -1: never says hello
        // A message restarts both clocks. With a talk at tick 24 the next pings come at 24 + 16 =
        // 40 and at 56, and the close at 24 + 40 = 64.
        std::vector<int> talksAt;    // messages after the hello
        std::vector<int> pingTicks;  // ticks that ping it (up to the close)
        // Counted from the last message plus 40, or from the connect plus 24 if there was no
        // hello: 5 + 24 = 29. In the case with a connect at 1 and a hello at 4, the first ping at
        // 20 comes before the old handshake time of 25.
        int closeTick;
        net::CloseCode code;
    } cases[] = {
        {"silent after hello", 0, 0, {}, {16, 32}, 40, net::CloseCode::IdleTimeout},
        {"connects between walks", 3, 3, {}, {19, 35}, 43, net::CloseCode::IdleTimeout},
        {"hello brings its time forward", 1, 4, {}, {20, 36}, 44, net::CloseCode::IdleTimeout},
        {"talks after a ping", 0, 0, {24}, {16, 40, 56}, 64, net::CloseCode::IdleTimeout},
        {"never says hello", 5, -1, {}, {}, 29, net::CloseCode::HandshakeTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoreHarness h(s);
        const double start = h.now;
        // An event of tick k comes 1/32 s before it.
        auto at = [&](int tick) { return start + tick / 8.0; };
        const ConnId id = h.nextId++;
        std::vector<int> pinged;
        // Stays -1 if the connection is never closed, which then fails against closeTick. A close
        // also ends the loop, so no later tick is recorded.
        int closedAt = -1;
        for (int tick = 0; tick <= 100 && closedAt < 0; ++tick) {
            // Events happen slightly before their tick, so a full interval later the time is
            // clearly past and not just equal. After a hello at tick 0, tick 15 is 1.91 s later
            // and tick 16 is 2.03 s later, so the first ping belongs to tick 16.
            h.now = at(tick) - 1.0 / 32;
            if (tick == c.connectAt) h.core.Connect(id, h.now);
            if (tick == c.helloAt) h.Send(id, Json{{"t", "hello"}, {"v", net::kProtocolVersion}, {"game", "1.2"}});
            for (int talk : c.talksAt) {
                if (tick == talk) h.Send(id, Json{{"t", "ping"}, {"c", 1}});
            }
            // Counted after the events and before the tick, so only pings sent by the tick itself
            // are recorded.
            const std::size_t pingsBefore = h.OfType(id, "ping").size();
            h.now = at(tick);
            h.core.Tick(h.now);
            if (h.OfType(id, "ping").size() > pingsBefore) pinged.push_back(tick);
            if (h.sink.conns[id].closed) closedAt = tick;
        }
        EXPECT_EQ(pinged, c.pingTicks);
        EXPECT_EQ(closedAt, c.closeTick);
        EXPECT_EQ(h.sink.conns[id].closeCode, static_cast<int>(c.code));
    }
}

TEST(RoomLimits, SlowReaderIsDisconnectedAndLeavesTheRoom) {
    server::ServerSettings s;
    CoreHarness h(s);
    const ConnId a = h.Create(2, kKey, kLobby);
    const ConnId b = h.JoinRandom(kKey, 2);
    // The fake sink now reports one byte more than allowed as waiting for b. Nothing happens until
    // the server next sends something to b, which the call below brings about.
    h.sink.backlog[b] = s.maxBacklogBytes + 1;
    h.Rpc(a, 5, "Fill", RpcTarget::AllViaServer);
    EXPECT_TRUE(h.sink.conns[b].closed);
    EXPECT_EQ(h.sink.conns[b].closeCode, static_cast<int>(net::CloseCode::SlowReader));
    ASSERT_NE(h.Last(a, "playerLeft"), nullptr);
    // b was the second to enter the room, so it is actor 2. The one who stays is told of the loss
    // just as for a normal leave.
    EXPECT_EQ((*h.Last(a, "playerLeft"))["actor"], 2);
}

TEST(RoomLimits, VersionMismatchAndMessagesBeforeHello) {
    CoreHarness h;
    // Both connections are opened by hand, because the test needs a hello with the wrong version
    // and a connection without any hello.
    const ConnId old = h.nextId++;
    h.core.Connect(old, h.now);
    h.Send(old, Json{{"t", "hello"}, {"v", net::kProtocolVersion + 1}, {"game", "1.2"}});
    EXPECT_EQ(Code(h, old), "version");
    EXPECT_EQ(h.sink.conns[old].closeCode, static_cast<int>(net::CloseCode::VersionMismatch));

    const ConnId early = h.nextId++;
    h.core.Connect(early, h.now);
    h.Send(early, Json{{"t", "create"}, {"max", 2}});
    // The refusal uses the create's own answer type even before the hello, and the room count
    // below shows that no room was left behind.
    EXPECT_EQ(Code(h, early, "createFailed"), "notReady");
    EXPECT_EQ(h.core.Stats().rooms, 0u);
}

// Builds the message with the codec directly and puts the text in as it is. The cases with broken
// UTF-8 rely on this: the message around the text is well formed, and only the text is wrong.
std::string Utf8Call(const std::string& text) {
    return net::ProtocolCodec::Encode(
        Json{{"t", "rpc"}, {"view", 5}, {"name", "Say"}, {"target", 2}, {"args", Json::array({text})}});
}

// Bytes that are not a valid message, and valid messages at the wrong moment: each is refused, the
// sender stays connected, and the room next door does not notice.
TEST(RoomLimits, MalformedMessagesAreRefusedWithoutHarm) {
    std::string deep(40, '\x81');  // forty nested one-element arrays
    // Gives the innermost array its one element, so the depth is the only thing wrong and the data
    // is not cut short.
    deep += '\x01';
    const std::string bigMapHeader = "\xbb\xff\xff\xff\xff\xff\xff\xff\xff";  // a map claiming 2^64-1 entries
    // As with the map, a huge length stands before no data. A decoder that reserved memory by the
    // claimed length would fail here instead of answering malformed.
    const std::string bigStrHeader = std::string("\xa1\x61t\x7b\x7f\xff\xff\xff\xff\xff\xff\xff", 12);
    struct Case {
        const char* what;
        std::string bytes;
        const char* code;
    } cases[] = {
        {"empty", "", "malformed"},
        {"json text", R"({"t":"rpc"})", "malformed"},
        {"cbor array", net::ProtocolCodec::Encode(Json::array({1, 2})), "malformed"},
        {"cbor string", net::ProtocolCodec::Encode(Json("rpc")), "malformed"},
        {"truncated map", net::ProtocolCodec::Encode(Json{{"t", "rpc"}, {"view", 5}}).substr(0, 6), "malformed"},
        {"trailing bytes", net::ProtocolCodec::Encode(Json{{"t", "leave"}}) + "x", "malformed"},
        {"deep nesting", std::string("\xa2\x61t\x63rpc\x61x", 9) + deep, "malformed"},
        {"impossible map length", bigMapHeader, "malformed"},
        {"impossible string length", bigStrHeader, "malformed"},
        {"byte string value", std::string("\xa1\x61t\x43rpc", 7), "malformed"},
        {"no type", net::ProtocolCodec::Encode(Json{{"view", 5}}), "malformed"},
        {"type not a string", net::ProtocolCodec::Encode(Json{{"t", 3}}), "malformed"},
        {"unknown type", net::ProtocolCodec::Encode(Json{{"t", "teleport"}}), "unknownType"},
        {"rpc without name", net::ProtocolCodec::Encode(Json{{"t", "rpc"}, {"view", 5}, {"target", 2}}), "malformed"},
        {"rpc view as string",
         net::ProtocolCodec::Encode(Json{{"t", "rpc"}, {"view", "5"}, {"name", "X"}, {"target", 2}}), "malformed"},
        {"rpc unknown target",
         net::ProtocolCodec::Encode(Json{{"t", "rpc"}, {"view", 5}, {"name", "X"}, {"target", 9}}), "malformed"},
        {"rpc on a missing view",
         net::ProtocolCodec::Encode(Json{{"t", "rpc"}, {"view", 4321}, {"name", "X"}, {"target", 2}}), "noSuchView"},
        {"rpc on view 0", net::ProtocolCodec::Encode(Json{{"t", "rpc"}, {"view", 0}, {"name", "X"}, {"target", 2}}),
         "noSuchView"},
        {"rpc args not an array",
         net::ProtocolCodec::Encode(Json{{"t", "rpc"}, {"view", 5}, {"name", "X"}, {"target", 2}, {"args", 5}}),
         "malformed"},
        {"stream record malformed", net::ProtocolCodec::Encode(Json{{"t", "stream"}, {"items", Json::array({5})}}),
         "malformed"},
        {"stream of a view not owned",
         net::ProtocolCodec::Encode(
             Json{{"t", "stream"}, {"items", Json::array({Json::array({1001, Json::array()})})}}),
         "notOwner"},
        {"hello twice", net::ProtocolCodec::Encode(Json{{"t", "hello"}, {"v", 1}, {"game", "1.2"}}), "malformed"},
        {"create while in a room", net::ProtocolCodec::Encode(Json{{"t", "create"}, {"max", 2}}), "alreadyInRoom"},
        {"setOpen with a string", net::ProtocolCodec::Encode(Json{{"t", "setOpen"}, {"open", "no"}}), "malformed"},
        {"call string cut inside a character", Utf8Call(std::string("caf\xC3", 4)), "malformed"},
        {"call string with an overlong form", Utf8Call("\xC0\xAF"), "malformed"},
        {"call string with a surrogate", Utf8Call("\xED\xA0\x80"), "malformed"},
        {"call string above U+10FFFF", Utf8Call("\xF4\x90\x80\x80"), "malformed"},
        {"call name not UTF-8",
         net::ProtocolCodec::Encode(Json{{"t", "rpc"}, {"view", 5}, {"name", "\xFFX"}, {"target", 2}}), "malformed"},
        {"field name not UTF-8",
         net::ProtocolCodec::Encode(Json{{"t", "rpc"}, {"view", 5}, {"name", "X"}, {"target", 2}, {"\xFE", 1}}),
         "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoreHarness h;
        const ConnId a = h.Create(4, kKey, kLobby);
        const ConnId b = h.JoinRandom(kKey, 4);
        // View 1001 belongs to a, while b sends the bad bytes. This is what makes the stream case
        // answer notOwner.
        h.Send(a, Json{{"t", "instantiate"}, {"view", 1001}, {"tpl", "T"}});
        const ConnId other = h.Create(2, {{"other", 1}}, Json::array({"other"}));
        const ConnId otherPeer = h.JoinRandom({{"other", 1}}, 2);
        // Without this the silence of the second room would prove little, since otherPeer might
        // not be in it.
        ASSERT_EQ(h.RoomOf(otherPeer), h.RoomOf(other));
        // Removes the messages of the setup, so whatever is received from here on was caused by
        // the bytes under test.
        h.Clear();
        h.SendRaw(b, c.bytes);
        // Converted to std::string because comparing two char pointers would compare addresses and
        // not text.
        const std::string type = c.what == std::string("create while in a room") ? "createFailed" : "error";
        EXPECT_EQ(Code(h, b, type.c_str()), c.code);
        EXPECT_FALSE(h.sink.conns[b].closed);
        EXPECT_TRUE(h.Received(other).empty());
        EXPECT_TRUE(h.Received(otherPeer).empty());
        // Several cases are calls with just one bad field, and no part of them may reach the other
        // member of the room.
        EXPECT_TRUE(h.OfType(a, "rpc").empty());
        // The sender is still a working member of its room.
        h.Rpc(b, 5, "StillHere", RpcTarget::AllViaServer);
        // Exactly one call: b can still send, and nothing of the refused message arrives late.
        EXPECT_EQ(h.RpcNames(a), std::vector<std::string>{"StillHere"});
    }
}

TEST(RoomLimits, TextInEveryScriptIsPassedOn) {
    CoreHarness h;
    const ConnId a = h.Create(2, kKey, kLobby);
    const ConnId b = h.JoinRandom(kKey, 2);
    // Has characters of two, three and four bytes, the valid counterparts of the broken forms
    // refused in the test above.
    const std::string text = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";  // cafe, two CJK, an emoji
    h.SendRaw(a, Utf8Call(text));
    ASSERT_EQ(h.OfType(b, "rpc").size(), 1u);
    EXPECT_EQ(h.OfType(b, "rpc")[0]["args"][0], text);
}

// A message costs 1 + floor(KiB + deliveries / 16) tokens: a 4 KiB call costs 5.
TEST(RoomLimits, MessagesAreChargedByTheirWork) {
    server::ServerSettings s;
    // With next to no refill, and a clock that stands still in the loop below, the number of
    // delivered calls depends only on the cost of each.
    s.rateBurst = 20;
    s.rateRefillPerSecond = 0.001;
    struct Case {
        const char* what;
        // Four strings are 4000 bytes, only 3.91 KiB. The rest of the message and the share for
        // its delivery carry the sum past 4, so the cost is 1 + 4 = 5.
        std::size_t strings;  // of 1000 bytes each
        // A call is let through while tokens are left, even if it costs more than that. The fourth
        // large call finds 3 tokens and takes 5, leaving -2, so the fifth is refused.
        std::size_t delivered;
    } cases[] = {
        {"small calls cost one token", 0, 18},  // hello and create took 2
        {"4 KiB calls cost five", 4, 4},        // 18, 13, 8, 3, then one more into debt
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoreHarness h(s);
        const ConnId a = h.Create(2, kKey, kLobby);
        const Json args = Json::array({Json(std::vector<std::string>(c.strings, std::string(1000, 'x')))});
        // The caller is alone in its room and so is the master client: each call is one delivery,
        // and it can be counted at the caller.
        for (int i = 0; i < 30; ++i) h.Rpc(a, 5, "C", RpcTarget::MasterClient, c.strings ? args : Json::array());
        EXPECT_EQ(h.RpcNames(a).size(), c.delivered);
        EXPECT_EQ(Code(h, a), "rateLimited");
    }
    // A joiner's replay of the room counts: 64 buffered calls make the join cost 1 + 65 / 16 = 5 tokens.
    server::ServerSettings replay;
    replay.rateBurst = 6;
    replay.rateRefillPerSecond = 0.001;
    // Both room caps are raised so that the 64 calls fit and only the token cost is tested.
    replay.maxBufferedCallsPerRoom = 100;
    replay.maxBufferedBytesPerRoom = 1 << 20;
    CoreHarness h(replay);
    const ConnId a = h.Create(4, kKey, kLobby);
    h.now += 10000;  // the owner's bucket refills
    for (int i = 0; i < 64; ++i) {
        h.Rpc(a, 5, "B", RpcTarget::AllBuffered);
        // 1000 s at 0.001 tokens per second give back the one token that the call took. Tick is
        // not called here, so these jumps do not bring on an idle timeout.
        h.now += 1000;
    }
    const ConnId b = h.JoinRandom(kKey, 4);  // hello 1, join 5: none left
    // The cost of the join does not cut the replay short: the joiner gets all 64 calls and only
    // then has no tokens left.
    EXPECT_EQ(h.RpcNames(b).size(), 64u);
    h.Rpc(b, 5, "After", RpcTarget::AllViaServer);
    EXPECT_EQ(Code(h, b), "rateLimited");
}

TEST(RoomLimits, PingFramesAreChargedAndAFloodIsClosed) {
    server::ServerSettings s;
    s.rateBurst = 10;
    s.rateRefillPerSecond = 0.001;
    s.floodMaxRefused = 5;
    CoreHarness h(s);
    const ConnId a = h.Hello();  // one token
    int answered = 0;
    // OnPingFrame returns whether the ping is to be answered. The hello leaves 9 of the 10 tokens,
    // so nine are answered, and the refusals after them pass floodMaxRefused and close the
    // connection.
    for (int i = 0; i < 20; ++i) answered += h.core.OnPingFrame(a, h.now) ? 1 : 0;
    EXPECT_EQ(answered, 9);
    EXPECT_TRUE(h.sink.conns[a].closed);
    EXPECT_EQ(h.sink.conns[a].closeCode, static_cast<int>(net::CloseCode::RateLimited));
}

// Buffered calls count their memory in their room and in the whole server; the server's budget gives
// a plain serverFull, and what a leaver frees is available again.
TEST(RoomLimits, ServerWideBudgetForBufferedCalls) {
    server::ServerSettings s;
    const Json args = Json::array({std::string(900, 'x')});
    const std::size_t held = 1000 + server::kBufferedCallOverhead;  // about: the stamped call is near 930 bytes
    // Room for three calls and not four. The estimate is some 70 bytes too high for each, which
    // leaves about 210 bytes over, far less than a fourth call needs.
    s.maxBufferedBytes = 3 * held;
    CoreHarness h(s);
    const ConnId a = h.Create(2, kKey, kLobby);
    const ConnId b = h.Create(2, {{"other", 1}}, Json::array({"other"}));
    h.Rpc(a, 5, "A1", RpcTarget::AllViaServerBuffered, args);
    h.Rpc(a, 5, "A2", RpcTarget::AllViaServerBuffered, args);
    h.Rpc(b, 5, "B1", RpcTarget::AllViaServerBuffered, args);
    EXPECT_EQ(h.RpcNames(b), std::vector<std::string>{"B1"});
    // b's room holds only one call, but together with the two of a's room the server's budget is
    // used up. The code is therefore serverFull and not the limit of a room's own cap.
    h.Rpc(b, 5, "B2", RpcTarget::AllViaServerBuffered, args);
    EXPECT_EQ(Code(h, b), "serverFull");
    EXPECT_FALSE(h.Last(b, "error")->value("msg", "").empty());
    EXPECT_EQ(h.RpcNames(b), std::vector<std::string>{"B1"});
    // a was alone, so its room ends and two calls are given back, which is enough for B3.
    h.Send(a, Json{{"t", "leave"}});  // its room's buffer goes
    h.Rpc(b, 5, "B3", RpcTarget::AllViaServerBuffered, args);
    EXPECT_EQ(h.RpcNames(b), (std::vector<std::string>{"B1", "B3"}));
    // A joiner of b's room gets exactly the calls that were kept.
    const ConnId c = h.JoinRandom({{"other", 1}}, 2);
    EXPECT_EQ(h.RpcNames(c), (std::vector<std::string>{"B1", "B3"}));
}

TEST(RoomLimits, RoomMessagesOutsideARoomAreRefused) {
    for (const char* type : {"rpc", "stream", "instantiate", "setOpen", "leave"}) {
        SCOPED_TRACE(type);
        CoreHarness h;
        const ConnId a = h.Hello();
        // One message carries the fields of several types, so an rpc, instantiate or setOpen
        // cannot be refused for a missing field. The stream has no items here and still has to get
        // notInRoom.
        h.Send(a, Json{{"t", type}, {"view", 5}, {"name", "X"}, {"target", 2}, {"tpl", "T"}, {"open", false}});
        EXPECT_EQ(Code(h, a), "notInRoom");
    }
}

TEST(RoomLimits, LogLinesCarryNoMessageContent) {
    CoreHarness h;
    const ConnId a = h.Create(2, kKey, kLobby);
    // View 4321 does not exist, so this call is refused, and both its name and its argument hold
    // words that the log must not repeat.
    h.Rpc(a, 4321, "SecretName", RpcTarget::AllViaServer, Json::array({"my-private-text"}));
    h.Rpc(a, 5, std::string(500, 'S'), RpcTarget::AllViaServer);
    // With an empty log the loop below would check nothing and the test would pass without proving
    // anything.
    ASSERT_FALSE(h.log.empty());
    for (const auto& line : h.log) {
        EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("private"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace vex::test
