// Remote-call targets, sender stamping, ordering, buffering for late joiners, objects and streaming.
#include <gtest/gtest.h>

#include "room/CoreHarness.h"

namespace vex::test {
namespace {

using net::RpcTarget;

const Json kKey = {{"k", "k"}};
// Names the property of kKey that the create message lists for the lobby; the join-random requests
// below find the room by that same property.
const Json kLobby = Json::array({"k"});

// Actor numbers follow the order of joining, so the order of these calls is what makes a the
// master and b actor 2.
struct Room4 {
    CoreHarness h;
    ConnId a, b, c, d;  // actors 1..4, a is the master
    Room4() {
        a = h.Create(4, kKey, kLobby);
        b = h.JoinRandom(kKey, 4);
        c = h.JoinRandom(kKey, 4);
        d = h.JoinRandom(kKey, 4);
        // Drops the welcome and join traffic so tests count only their own messages. The "joined"
        // messages go as well, so RoomOf and ActorOf give "" and 0 for these connections
        // afterwards.
        h.Clear();
    }
};

TEST(RoomDelivery, EachTargetReachesItsRecipients) {
    struct Case {
        RpcTarget target;
        bool a, b, c, d;  // who receives a call sent by b (a is the master; b runs All calls itself at once)
    } cases[] = {
        {RpcTarget::All, true, false, true, true},
        {RpcTarget::AllBuffered, true, false, true, true},
        {RpcTarget::AllViaServer, true, true, true, true},
        {RpcTarget::AllViaServerBuffered, true, true, true, true},
        {RpcTarget::MasterClient, true, false, false, false},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(static_cast<int>(cs.target));
        // A new room for each target keeps the counts at nought or one and stops messages of one
        // case from showing up in the next.
        Room4 r;
        const Json args = Json::array({1, 2.5, "s", Json::array({"x", "y"})});
        r.h.Rpc(r.b, 5, "Call", cs.target, args);
        const ConnId ids[] = {r.a, r.b, r.c, r.d};
        const bool want[] = {cs.a, cs.b, cs.c, cs.d};
        for (int i = 0; i < 4; ++i) {
            const auto got = r.h.OfType(ids[i], "rpc");
            // The non-recipients are checked too: with target All, b must get nothing back, or it
            // would run the call twice.
            ASSERT_EQ(got.size(), want[i] ? 1u : 0u) << "recipient " << i;
            if (want[i]) {
                EXPECT_EQ(got[0]["from"], 2);
                EXPECT_EQ(got[0]["view"], 5);
                EXPECT_EQ(got[0]["args"], args);
            }
        }
    }
}

TEST(RoomDelivery, ParameterKindsSurviveTheServer) {
    Room4 r;
    // 7 and 7.0 compare equal as Json, so comparing the whole array would miss an integer turned
    // into a float. The checks below ask for the kind of each element instead.
    r.h.Rpc(r.a, 5, "Kinds", RpcTarget::AllViaServer, Json::array({7, 7.0, "7", Json::array({"7"}), Json::array()}));
    const auto got = r.h.OfType(r.b, "rpc");
    ASSERT_EQ(got.size(), 1u);
    const Json& args = got[0]["args"];
    EXPECT_TRUE(args[0].is_number_integer());
    EXPECT_TRUE(args[1].is_number_float());
    EXPECT_TRUE(args[2].is_string());
    EXPECT_TRUE(args[3].is_array());
    EXPECT_TRUE(args[4].is_array() && args[4].empty());
}

TEST(RoomDelivery, TheServerStampsTheSender) {
    Room4 r;
    // Built by hand because the Rpc helper has no way to add a "from" field. c, who is actor 3,
    // claims to be actor 1.
    r.h.Send(r.c, Json{{"t", "rpc"},
                       {"view", 5},
                       {"name", "PlayACard"},
                       {"target", 2},
                       {"args", Json::array({0, 1})},
                       {"from", 1}});
    for (ConnId id : {r.a, r.b, r.c, r.d}) {
        const auto got = r.h.OfType(id, "rpc");
        ASSERT_EQ(got.size(), 1u);
        // The claimed 1 is replaced by 3, in c's own echo as well.
        EXPECT_EQ(got[0]["from"], 3);
    }
}

TEST(RoomDelivery, SimultaneousSendersGetOneOrderEverywhere) {
    Room4 r;
    const ConnId senders[] = {r.a, r.b, r.c, r.d};
    // Interleaved bursts from all four, as if they arrived in the same instant on four sockets.
    for (int round = 0; round < 25; ++round) {
        for (int s = 0; s < 4; ++s) {
            // 3 and 4 share no factor, so each round visits all four senders once, from a shifting
            // start: round 0 goes 0, 3, 2, 1 and round 1 goes 1, 0, 3, 2.
            const ConnId id = senders[(s * 3 + round) % 4];
            r.h.Rpc(id, 5, "N" + std::to_string(round) + "_" + std::to_string(id), RpcTarget::AllViaServer);
        }
    }
    const auto order = r.h.RpcNames(r.a);
    // 25 rounds of four senders. The count is checked first so that equal but incomplete lists
    // cannot pass.
    ASSERT_EQ(order.size(), 100u);
    for (ConnId id : {r.b, r.c, r.d}) EXPECT_EQ(r.h.RpcNames(id), order);
}

TEST(RoomDelivery, LateJoinerGetsObjectsThenBufferedCallsInServerOrderThenLive) {
    CoreHarness h;
    const ConnId a = h.Create(4, kKey, kLobby);
    h.Rpc(a, 5, "Deal", RpcTarget::AllViaServerBuffered, Json::array({4445, Json::array({"7_2"})}));
    h.Send(a, Json{{"t", "instantiate"}, {"view", 1001}, {"tpl", "InformationOnline"}});
    h.Rpc(a, 1001, "Setup", RpcTarget::AllViaServerBuffered, Json::array({0, "Ann", 1000, -1}));
    // An unbuffered call among the buffered ones; it must be absent from the replay.
    h.Rpc(a, 5, "NotKept", RpcTarget::AllViaServer);
    const ConnId b = h.JoinRandom(kKey, 4);
    h.Send(b, Json{{"t", "instantiate"}, {"view", 2001}, {"tpl", "InformationOnline"}});
    h.Rpc(b, 2001, "Setup", RpcTarget::AllViaServerBuffered, Json::array({1, "Bob", 1000, -1}));
    // AllBuffered sends no echo to its caller but is kept for late joiners all the same.
    h.Rpc(a, 7, "Pos", RpcTarget::AllBuffered, Json::array({1001, 0.5, 0.0, 2.0}));

    const ConnId c = h.JoinRandom(kKey, 4);
    std::vector<std::string> seen;
    for (const auto& m : h.Received(c)) {
        const std::string t = m["t"];
        // The welcome answers the hello, before the join, and is not part of the replay.
        if (t == "welcome") continue;
        seen.push_back(t == "rpc"           ? "rpc:" + m["name"].get<std::string>()
                       : t == "instantiate" ? "obj:" + std::to_string(m["view"].get<int>())
                                            : t);
    }
    // Objects come first even when they are newer: 2001 was created after Deal and the first
    // Setup, yet precedes both. The calls then keep the order in which the server took them.
    const std::vector<std::string> want = {"joined",    "obj:1001",  "obj:2001", "rpc:Deal",
                                           "rpc:Setup", "rpc:Setup", "rpc:Pos"};
    EXPECT_EQ(seen, want);
    const auto setups = h.OfType(c, "rpc");
    // Index 0 is Deal, so the two Setup calls are at 1 and 2. Each keeps its original sender,
    // although c joined long after they were sent.
    EXPECT_EQ(setups[1]["from"], 1);
    EXPECT_EQ(setups[2]["from"], 2);
    EXPECT_EQ(h.OfType(c, "instantiate")[1]["owner"], 2);

    // Live traffic after the replay.
    h.Rpc(b, 5, "Live", RpcTarget::AllViaServer);
    EXPECT_EQ(h.RpcNames(c).back(), "Live");
}

TEST(RoomDelivery, LeaverTakesItsObjectsAndBufferedCalls) {
    CoreHarness h;
    const ConnId a = h.Create(4, kKey, kLobby);
    const ConnId b = h.JoinRandom(kKey, 4);
    h.Send(a, Json{{"t", "instantiate"}, {"view", 1001}, {"tpl", "InformationOnline"}});
    h.Send(b, Json{{"t", "instantiate"}, {"view", 2001}, {"tpl", "InformationOnline"}});
    h.Rpc(a, 1001, "SetupA", RpcTarget::AllViaServerBuffered);
    h.Rpc(b, 2001, "SetupB", RpcTarget::AllViaServerBuffered);
    // View 5 is not b's object, so this call can only be dropped because its sender left, not
    // because its view went.
    h.Rpc(b, 5, "SceneB", RpcTarget::AllBuffered);
    h.core.Disconnect(b, h.now);

    // Calls on the leaver's views are refused from now on.
    h.Rpc(a, 2001, "Late", RpcTarget::AllViaServer);
    ASSERT_NE(h.Last(a, "error"), nullptr);
    EXPECT_EQ(h.Last(a, "error")->value("code", ""), "noSuchView");

    const ConnId c = h.JoinRandom(kKey, 4);
    EXPECT_EQ(h.OfType(c, "instantiate").size(), 1u);
    // SetupB and SceneB are both gone, while the call of the player who stayed is still replayed.
    EXPECT_EQ(h.RpcNames(c), std::vector<std::string>{"SetupA"});
}

TEST(RoomDelivery, ObjectsAreCreatedOnlyInTheCreatorsViewRange) {
    // b is actor 2, whose range runs from 2 x 1000 + 1 to 2 x 1000 + 999. The cases take both
    // ends, the neighbours 2000 and 3001, another actor's range, a scene view and a negative
    // number.
    struct Case {
        int view;
        const char* code;  // nullptr: accepted
    } cases[] = {{2001, nullptr}, {2999, nullptr},   {1001, "badView"}, {2000, "badView"},
                 {5, "badView"},  {3001, "badView"}, {-2001, "badView"}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.view);
        CoreHarness h;
        const ConnId a = h.Create(4, kKey, kLobby);
        const ConnId b = h.JoinRandom(kKey, 4);
        h.Clear();
        h.Send(b, Json{{"t", "instantiate"}, {"view", cs.view}, {"tpl", "T"}});
        if (cs.code == nullptr) {
            ASSERT_EQ(h.OfType(a, "instantiate").size(), 1u);
            EXPECT_EQ(h.OfType(a, "instantiate")[0]["owner"], 2);
            // The creator gets no echo; it made the object itself when it chose the view number.
            EXPECT_TRUE(h.OfType(b, "instantiate").empty());
        } else {
            EXPECT_TRUE(h.OfType(a, "instantiate").empty());
            ASSERT_NE(h.Last(b, "error"), nullptr);
            EXPECT_EQ(h.Last(b, "error")->value("code", ""), cs.code);
        }
    }
}

TEST(RoomDelivery, StreamingGoesFromTheOwnerToTheOthers) {
    Room4 r;
    r.h.Send(r.b, Json{{"t", "instantiate"}, {"view", 2001}, {"tpl", "T"}});
    // A stream message holds a list of records, each a view number followed by the array of its
    // values.
    const Json rec = Json::array({Json::array({2001, Json::array({1.5, 2.5, 0.0})})});
    r.h.Send(r.b, Json{{"t", "stream"}, {"items", rec}});
    for (ConnId id : {r.a, r.c, r.d}) {
        const auto got = r.h.OfType(id, "stream");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]["from"], 2);
        EXPECT_EQ(got[0]["items"], rec);
    }
    EXPECT_TRUE(r.h.OfType(r.b, "stream").empty());

    // A null code marks the one accepted case. View 3999 lies in c's own range but was not
    // created, so it gives noSuchView, while the existing view 2001 gives notOwner.
    struct Refused {
        ConnId who;
        int view;
        const char* code;
    } refused[] = {{r.c, 2001, "notOwner"}, {r.c, 3999, "noSuchView"}, {r.c, 5, "notOwner"}, {r.a, 5, nullptr}};
    for (const auto& f : refused) {
        SCOPED_TRACE(f.view);
        // Without this, an error or stream from an earlier case would satisfy the checks of the
        // next one.
        r.h.Clear();
        r.h.Send(f.who, Json{{"t", "stream"}, {"items", Json::array({Json::array({f.view, Json::array({1})})})}});
        // Watches a connection other than the sender, because a sender does not get its own stream
        // back: a in general, b when a itself sends.
        const bool delivered = !r.h.OfType(f.who == r.a ? r.b : r.a, "stream").empty();
        if (f.code == nullptr) {
            EXPECT_TRUE(delivered);  // the master streams scene views
        } else {
            EXPECT_FALSE(delivered);
            ASSERT_NE(r.h.Last(f.who, "error"), nullptr);
            EXPECT_EQ(r.h.Last(f.who, "error")->value("code", ""), f.code);
        }
    }
}

TEST(RoomDelivery, FanOutSharesOneEncoding) {
    Room4 r;
    r.h.Rpc(r.a, 5, "Shared", RpcTarget::AllViaServer);
    // Compares addresses, not contents: both connections must hold the very same buffer. The sink
    // keeps its references, so the address cannot be freed and used again between the two sends.
    EXPECT_EQ(r.h.sink.lastShared[r.a].get(), r.h.sink.lastShared[r.d].get());
}

TEST(RoomDelivery, ClosingTheRoomKeepsJoinersOutAndTellsThePlayers) {
    CoreHarness h;
    const ConnId a = h.Create(4, kKey, kLobby);
    const ConnId b = h.JoinRandom(kKey, 4);
    // Sent by b, who is not the master; the change is accepted and both players are told, the
    // sender included.
    h.Send(b, Json{{"t", "setOpen"}, {"open", false}});
    for (ConnId id : {a, b}) {
        ASSERT_NE(h.Last(id, "roomUpdated"), nullptr);
        EXPECT_EQ((*h.Last(id, "roomUpdated"))["open"], false);
    }
    // Two of four places are free, so only the closed state can keep this joiner out.
    EXPECT_EQ(h.RoomOf(h.JoinRandom(kKey, 4)), "");
    h.Send(a, Json{{"t", "setOpen"}, {"open", true}});
    // Reopening makes the same room findable again, rather than leading to another one.
    EXPECT_EQ(h.RoomOf(h.JoinRandom(kKey, 4)), h.RoomOf(a));
}

TEST(RoomDelivery, ConnectionIdZeroIsARealConnection) {
    // A front may number its connections from 0: that connection still gets its own echo and the events.
    CoreHarness h;
    // Has to be set before the first Create, which takes its connection id from here.
    h.nextId = 0;
    const ConnId a = h.Create(2, kKey, kLobby);
    ASSERT_EQ(a, 0u);
    const ConnId b = h.JoinRandom(kKey, 2);
    h.Rpc(a, 5, "Call", RpcTarget::AllViaServer);
    // The caller's own echo goes to id 0, so this fails if 0 is taken to mean "no connection".
    EXPECT_EQ(h.OfType(a, "rpc").size(), 1u);
    EXPECT_EQ(h.OfType(b, "rpc").size(), 1u);
    h.core.Disconnect(b, h.now);
    // The leave event follows another path than a call, so id 0 is checked there as well.
    EXPECT_EQ(h.OfType(a, "playerLeft").size(), 1u);
}

}  // namespace
}  // namespace vex::test
