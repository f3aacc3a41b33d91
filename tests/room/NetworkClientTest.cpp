// The game-facing client against the real room core through the in-process transport.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/network/InProcessTransport.h"
#include "platform/network/NetworkClient.h"
#include "server/core/InProcessRoomServer.h"

namespace vex::test {
namespace {

using namespace vex::net;

// Writes every callback as a short line, so a test compares whole sequences.
class EventLog : public NetworkListener {
public:
    void OnConnectedToMaster() override { events.push_back("connected"); }
    void OnDisconnected(DisconnectCause c) override { events.push_back(std::string("disconnected:") + CauseName(c)); }
    void OnJoinedRoom() override { events.push_back("joined"); }
    // The code is kept and the message text dropped, so the expected sequences do not hang on the
    // wording of a message.
    void OnJoinRandomFailed(std::string_view code, std::string_view) override {
        events.push_back("joinRandomFailed:" + std::string(code));
    }
    void OnCreateRoomFailed(std::string_view code, std::string_view) override {
        events.push_back("createFailed:" + std::string(code));
    }
    void OnLeftRoom() override { events.push_back("left"); }
    void OnPlayerEnteredRoom(std::int32_t a) override { events.push_back("entered:" + std::to_string(a)); }
    void OnPlayerLeftRoom(std::int32_t a) override { events.push_back("playerLeft:" + std::to_string(a)); }
    void OnMasterClientSwitched(std::int32_t a) override { events.push_back("master:" + std::to_string(a)); }
    void OnRoomOpenChanged(bool open) override { events.push_back(open ? "open" : "closed"); }
    // Fields are joined by colons in the order view, template, owner: view 1001 made from
    // "InformationOnline" by actor 1 gives "obj:1001:InformationOnline:1".
    void OnInstantiate(std::int32_t view, std::string_view tpl, std::int32_t owner) override {
        events.push_back("obj:" + std::to_string(view) + ":" + std::string(tpl) + ":" + std::to_string(owner));
    }
    void OnObjectDestroyed(std::int32_t view) override { events.push_back("destroyed:" + std::to_string(view)); }
    // The line holds just the name and the sender, which is enough to compare order; a test that
    // needs the view or the arguments reads the whole event from calls.
    void OnRpc(const RpcEvent& call) override {
        events.push_back("rpc:" + call.name + ":" + std::to_string(call.sender));
        calls.push_back(call);
    }
    void OnServerError(std::string_view code, std::string_view) override {
        events.push_back("error:" + std::string(code));
    }
    // Hands over the lines so far and leaves the log empty, so a later comparison sees just what
    // happened since. It does not touch calls, which keeps growing through a test.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
    std::vector<RpcEvent> calls;
};

// One simulated player. The transport must stay declared above the client, because members are
// built in declaration order and the client is constructed from it. The client is given the
// address of log, so a Peer must stay where it was made.
struct Peer {
    explicit Peer(server::InProcessRoomServer& server, ClientSettings s = {})
        : transport(server), client(transport, s) {
        client.AddListener(&log);
        client.SetLog([](std::string_view) {});
    }
    InProcessTransport transport;
    NetworkClient client;
    EventLog log;
};

// The server is declared before peers, so the peers, whose transports are built on it, are
// destroyed first.
class Net : public ::testing::Test {
protected:
    Net() {
        server.Core().SetLog([](std::string_view) {});
    }
    // Peers are held by pointer so that the returned reference, and the listener address inside
    // the peer, stay valid when the vector grows: a test keeps using a after it adds b and c.
    Peer& Add(ClientSettings s = {}) {
        peers.push_back(std::make_unique<Peer>(server, s));
        return *peers.back();
    }
    // Moves the shared clock and runs whole frames, the server first and then the clients in the
    // order they were added. With no latency, a call sent between two steps is handled by the
    // server and read by the clients within one frame, which is why a single Step() is enough for
    // an echo.
    void Step(double seconds = 1.0 / 60, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            now += seconds;
            server.Advance(now);
            for (auto& p : peers) p->client.Service(now);
        }
    }
    // Connects and lands in a room of the random mode: join-random, or create when that fails.
    void ConnectAndEnter(Peer& p, int size = 4) {
        // A failed ASSERT leaves this helper but not the test that called it, so the test body
        // still goes on with a peer that is not in a room.
        p.client.Connect("1.2");
        Step(1.0 / 60, 3);
        ASSERT_TRUE(p.client.IsConnected());
        p.client.JoinRandomRoom(Key(), size);
        Step(1.0 / 60, 3);
        if (!p.client.InRoom()) {
            RoomOptions o;
            o.maxPlayers = size;
            o.customProperties = Key();
            // The key is named as a lobby property too, and the room is made with the same pair
            // the search uses, so the next peer that enters with Key() and the same game version
            // joins here instead of creating another room.
            o.lobbyProperties = {"VexoluneTypeGame2SizeRoom4"};
            p.client.CreateRoom(o);
            Step(1.0 / 60, 3);
        }
        ASSERT_TRUE(p.client.InRoom());
    }
    static NetProperties Key() { return {{"VexoluneTypeGame2SizeRoom4", std::string("VexoluneTypeGame2SizeRoom4")}}; }

    server::InProcessRoomServer server;
    std::vector<std::unique_ptr<Peer>> peers;
    double now = 10.0;
};

TEST_F(Net, ConnectJoinRandomFailsThenCreateAndOthersJoin) {
    Peer& a = Add();
    EXPECT_STREQ(a.client.StateName(), "Disconnected");
    a.client.Connect("1.2");
    EXPECT_STREQ(a.client.StateName(), "ConnectingToMasterServer");
    EXPECT_FALSE(a.client.IsConnected());
    // A second Connect while the first is still under way is turned down and leaves the attempt
    // running, as the state after the next frames shows.
    EXPECT_FALSE(a.client.Connect("1.2"));
    Step(1.0 / 60, 3);
    EXPECT_STREQ(a.client.StateName(), "ConnectedToMasterServer");
    EXPECT_EQ(a.client.Region(), "local");
    a.client.JoinRandomRoom(Key(), 4);
    EXPECT_STREQ(a.client.StateName(), "JoiningRoom");
    Step(1.0 / 60, 3);
    // Nothing was taken from the log since the start, so the connection and the failed search are
    // compared together. No room exists yet, hence noMatch.
    EXPECT_EQ(a.log.Take(), (std::vector<std::string>{"connected", "joinRandomFailed:noMatch"}));
    RoomOptions o;
    o.maxPlayers = 4;
    o.customProperties = Key();
    o.lobbyProperties = {"VexoluneTypeGame2SizeRoom4"};
    a.client.CreateRoom(o);
    Step(1.0 / 60, 3);
    EXPECT_EQ(a.log.Take(), std::vector<std::string>{"joined"});
    EXPECT_TRUE(a.client.IsMasterClient());
    EXPECT_EQ(a.client.CurrentRoom().maxPlayers, 4);

    Peer& b = Add();
    ConnectAndEnter(b);
    EXPECT_EQ(b.client.CurrentRoom().name, a.client.CurrentRoom().name);
    EXPECT_EQ(b.client.PlayerList(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(b.client.MasterClient(), 1);
    EXPECT_FALSE(b.client.IsMasterClient());
    EXPECT_EQ(a.log.Take(), std::vector<std::string>{"entered:2"});
    EXPECT_EQ(a.client.PlayerList(), (std::vector<std::int32_t>{1, 2}));
    ASSERT_EQ(b.client.CurrentRoom().customProperties.count("VexoluneTypeGame2SizeRoom4"), 1u);

    // A client of another game version is kept apart.
    Peer& c = Add();
    // The room is open with two of its four seats free and the search key is the same, so the game
    // version is the one thing that keeps this client out.
    c.client.Connect("1.3");
    Step(1.0 / 60, 3);
    c.client.JoinRandomRoom(Key(), 4);
    Step(1.0 / 60, 3);
    EXPECT_FALSE(c.client.InRoom());
}

TEST_F(Net, CallsReachEveryTargetWithTheirKindsAndTheSender) {
    Peer& a = Add();
    Peer& b = Add();
    ConnectAndEnter(a);
    ConnectAndEnter(b);
    // Empties what entering the room logged, so that the comparisons below see calls alone.
    a.log.Take();
    b.log.Take();
    // One value of four different kinds: integer, float, string and string array. The list must
    // come out at the receiver equal to what went in.
    const NetValues args = {std::int32_t{4445}, 2.5f, std::string("Ann"), StringArray{"7_2", "13_4"}};

    // All: the sender runs it inside the call, the other gets it later.
    ASSERT_TRUE(b.client.Rpc(5, "SetEndGame", RpcTarget::All, args));
    EXPECT_EQ(b.log.Take(), std::vector<std::string>{"rpc:SetEndGame:2"});
    Step();
    EXPECT_EQ(a.log.Take(), std::vector<std::string>{"rpc:SetEndGame:2"});
    ASSERT_EQ(a.log.calls.size(), 1u);
    EXPECT_EQ(a.log.calls[0].args, args);
    EXPECT_EQ(a.log.calls[0].view, 5);

    // Through the server: nobody runs it before the echo, then both do.
    b.client.Rpc(5, "PlayACard", RpcTarget::AllViaServer, {std::int32_t{1}, std::int32_t{3}});
    // The log of b was last read before the previous Step, so finding it empty shows two things:
    // the new call has not run yet, and the server did not send the earlier All call back to its
    // sender.
    EXPECT_TRUE(b.log.Take().empty());
    Step();
    EXPECT_EQ(a.log.Take(), std::vector<std::string>{"rpc:PlayACard:2"});
    EXPECT_EQ(b.log.Take(), std::vector<std::string>{"rpc:PlayACard:2"});

    // Master client: only the master, also when the master sends it.
    b.client.Rpc(5, "CallMasterClient_NextTurn", RpcTarget::MasterClient, {std::int32_t{1}});
    a.client.Rpc(5, "CallMasterClient_PlayACard", RpcTarget::MasterClient, {std::int32_t{0}, std::int32_t{2}});
    Step();
    // The order matters. Had the master run its own call inside Rpc, its line would come first,
    // since no frame had passed by then. Coming second shows that it also travels through the
    // server, behind the call b sent earlier.
    EXPECT_EQ(a.log.Take(),
              (std::vector<std::string>{"rpc:CallMasterClient_NextTurn:2", "rpc:CallMasterClient_PlayACard:1"}));
    EXPECT_TRUE(b.log.Take().empty());

    // A call on a view that does not exist, or one the server would refuse, is neither sent nor run.
    EXPECT_FALSE(b.client.Rpc(4321, "X", RpcTarget::AllViaServer, {}));
    // Target All would run the call on the sender at once, so the empty log of b below shows that
    // the size is checked before the local run. One argument here is a string of 2000 characters;
    // the next is an array of 200 times 100, or 20000 characters.
    EXPECT_FALSE(b.client.Rpc(5, "Long", RpcTarget::All, {std::string(2000, 'x')}));
    StringArray big(200, std::string(100, 'x'));
    EXPECT_FALSE(b.client.Rpc(5, "Big", RpcTarget::All, {big}));
    Step();
    EXPECT_TRUE(a.log.Take().empty());
    EXPECT_TRUE(b.log.Take().empty());
}

TEST_F(Net, LateJoinerSeesObjectsAndBufferedCallsInOrder) {
    Peer& a = Add();
    ConnectAndEnter(a);
    a.client.Rpc(5, "SyncDataBeforePlayGameForMasterClient", RpcTarget::AllViaServerBuffered, {std::int32_t{4446}});
    const std::int32_t view = a.client.Instantiate("InformationOnline");
    // The id is known before any frame has run, so the client picks it without waiting for the
    // server. That lets the next call address the new object at once.
    EXPECT_EQ(view, 1001);
    EXPECT_TRUE(a.client.IsMine(view));
    a.client.Rpc(view, "Setup", RpcTarget::AllViaServerBuffered,
                 {std::int32_t{0}, std::string("Ann"), std::int32_t{1000}, std::int32_t{-1}});
    Step(1.0 / 60, 2);
    Peer& b = Add();
    ConnectAndEnter(b);
    // The late joiner gets the object before the buffered calls, although the first call was sent
    // before the object was made. This way a call such as Setup finds its view in place. Among
    // themselves the calls keep the order they were sent in.
    const std::vector<std::string> want = {"connected", "joined", "obj:1001:InformationOnline:1",
                                           "rpc:SyncDataBeforePlayGameForMasterClient:1", "rpc:Setup:1"};
    EXPECT_EQ(b.log.Take(), want);
    EXPECT_EQ(b.client.ViewOwner(view), 1);
    EXPECT_FALSE(b.client.IsMine(view));
    EXPECT_EQ(b.client.ViewOwner(7), 1);  // scene views belong to the master
}

TEST_F(Net, MasterLeavesObjectsGoAndTheLowestActorTakesOver) {
    Peer& a = Add();
    Peer& b = Add();
    Peer& c = Add();
    ConnectAndEnter(a);
    ConnectAndEnter(b);
    ConnectAndEnter(c);
    a.client.Instantiate("InformationOnline");
    Step(1.0 / 60, 2);
    b.log.Take();
    c.log.Take();
    a.client.Disconnect();
    EXPECT_STREQ(a.client.StateName(), "Disconnected");
    Step(1.0 / 60, 3);
    EXPECT_EQ(a.log.Take().back(), "disconnected:ClientDisconnect");
    // Both remaining players see the same order: the objects of the leaver go, then the player,
    // then the new master is named. Actor 2 takes over as the lower of 2 and 3.
    for (Peer* p : {&b, &c})
        EXPECT_EQ(p->log.Take(), (std::vector<std::string>{"destroyed:1001", "playerLeft:1", "master:2"}));
    EXPECT_TRUE(b.client.IsMasterClient());
    EXPECT_EQ(c.client.PlayerList(), (std::vector<std::int32_t>{2, 3}));
    // Actor 3 is not the master, yet its request closes the room. Its own log later holds just
    // "left", so the one who closes the room gets no callback for it.
    c.client.SetRoomOpen(false);
    Step(1.0 / 60, 2);
    EXPECT_EQ(b.log.Take(), std::vector<std::string>{"closed"});
    EXPECT_FALSE(b.client.CurrentRoom().open);
    c.client.LeaveRoom();
    Step(1.0 / 60, 2);
    EXPECT_EQ(c.log.Take(), std::vector<std::string>{"left"});
    EXPECT_STREQ(c.client.StateName(), "ConnectedToMasterServer");
}

TEST_F(Net, PingMeasuresTheRoundTrip) {
    server.SetLatency(0.05);
    Peer& a = Add();
    a.client.Connect("1.2");
    // 300 frames of 10 ms are three seconds, time enough for the connection to be made over the
    // slow link and for a ping to come back.
    Step(0.01, 300);
    ASSERT_TRUE(a.client.IsConnected());
    // 50 ms each way, polled every 10 ms.
    EXPECT_GE(a.client.Ping(), 100);
    // The two trips take 100 ms, and waiting for the next poll can add up to 10 ms at either end,
    // which gives 120.
    EXPECT_LE(a.client.Ping(), 120);
}

TEST_F(Net, DisconnectCausesFromTheServer) {
    server::ServerSettings s;
    s.maxConnections = 1;
    // A server of its own, because the one connection limit must be set at construction and the
    // fixture's server runs on default settings.
    server::InProcessRoomServer small(s);
    small.Core().SetLog([](std::string_view) {});
    InProcessTransport t1(small), t2(small);
    NetworkClient c1(t1), c2(t2);
    c1.SetLog([](std::string_view) {});
    c2.SetLog([](std::string_view) {});
    EventLog l1, l2;
    c1.AddListener(&l1);
    c2.AddListener(&l2);
    c1.Connect("1.2");
    c2.Connect("1.2");
    double t = 0;
    // The same frame order as the fixture's Step, on a separate clock. c1 connects first and takes
    // the single place, so c2 is the one refused.
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            t += 0.1;
            small.Advance(t);
            c1.Service(t);
            c2.Service(t);
        }
    };
    step(3);
    EXPECT_TRUE(c1.IsConnected());
    EXPECT_EQ(l2.events, std::vector<std::string>{"disconnected:ServerFull"});
    EXPECT_EQ(c2.LastDisconnectCause(), DisconnectCause::ServerFull);
    // A client that stops answering (its frames stop) is dropped by the server's idle timeout.
    for (int i = 0; i < 400; ++i) {
        t += 0.1;
        small.Advance(t);
    }
    // Forty seconds have passed for the server while c1 stood still. This one frame lets the
    // client read the close that is waiting for it, and the reported cause is the server's, not a
    // timeout of its own.
    c1.Service(t);
    EXPECT_EQ(l1.events.back(), "disconnected:IdleTimeout");
}

TEST_F(Net, ClientNoticesASilentServer) {
    Peer& a = Add();
    a.client.Connect("1.2");
    Step(1.0 / 60, 3);
    ASSERT_TRUE(a.client.IsConnected());
    // The server stops delivering (its clock stands still); the client keeps its own frames going.
    for (int i = 0; i < 20 * 60; ++i) {
        // Step is not used here because it would advance the server as well. The loop covers 20
        // seconds of client time, by which the client must have given up.
        now += 1.0 / 60;
        a.client.Service(now);
    }
    EXPECT_EQ(a.log.Take().back(), "disconnected:ServerTimeout");
}

// A streamed view that counts its turns. The same method serves both directions and IsWriting
// tells which. It writes two floats but reads back just the first, so the values must be read in
// the order they were written.
class Mover : public StreamObserver {
public:
    void OnSerializeView(NetStream& s) override {
        if (s.IsWriting()) {
            s.SendNext(x);
            s.SendNext(1.0f);
            ++writes;
        } else {
            received = s.ReceiveFloat();
            sender = s.Sender();
            ++reads;
        }
    }
    float x = 0;
    float received = -1;
    int sender = 0, writes = 0, reads = 0;
};

TEST_F(Net, StreamingFollowsTheRatesFromOwnerToOthers) {
    Peer& a = Add();
    Peer& b = Add();
    ConnectAndEnter(a);
    ConnectAndEnter(b);
    const std::int32_t view = b.client.Instantiate("Card");
    Step(1.0 / 60, 2);
    Mover onA, onB;
    a.client.AddStreamView(view, &onA);
    b.client.AddStreamView(view, &onB);
    // Ten states a second are written but sent five times a second, so a send carries about two of
    // them. The receiver still reads about ten, not five: states are grouped, not dropped. Its
    // wider tolerance leaves room for a last group still on its way.
    b.client.SetSerializationRate(10);
    b.client.SetSendRate(5);
    onB.x = 3.5f;
    Step(1.0 / 60, 60);  // one second
    EXPECT_EQ(onA.writes, 0);
    EXPECT_NEAR(onB.writes, 10, 1);
    EXPECT_FLOAT_EQ(onA.received, 3.5f);
    EXPECT_EQ(onA.sender, 2);
    EXPECT_NEAR(onA.reads, 10, 2);
    EXPECT_EQ(onB.reads, 0);
    // Rate 0 stops streaming.
    b.client.SetSerializationRate(0);
    // Counts on from the writes already made, so one more second at rate 0 must add none.
    const int before = onB.writes;
    Step(1.0 / 60, 60);
    EXPECT_EQ(onB.writes, before);
}

}  // namespace
}  // namespace vex::test

namespace vex::test {
namespace {

// Players of the random mode asking together are seated together; when a room of the request opens
// again, a player waiting alone in a younger room is told to rejoin, and ends in the older one.
TEST_F(Net, JoinOrCreateSeatsTogetherAndALoneWaiterRejoinsTheOlderRoom) {
    RoomOptions room;
    room.maxPlayers = 4;
    room.customProperties = Key();
    room.lobbyProperties = {"VexoluneTypeGame2SizeRoom4"};
    for (int i = 0; i < 5; ++i) Add().client.Connect("1.2");
    Step(1.0 / 60, 3);
    // The five requests go out before a frame runs, so the server takes them one after the other
    // in peer order: the first four fill a room of four and the fifth has to start a second one.
    for (auto& p : peers) EXPECT_TRUE(p->client.JoinOrCreateRoom(Key(), 4, room));
    Step(1.0 / 60, 3);
    Peer& first = *peers[0];
    Peer& lone = *peers[4];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(peers[i]->client.CurrentRoom().name, first.client.CurrentRoom().name);
    ASSERT_TRUE(lone.client.InRoom());
    EXPECT_NE(lone.client.CurrentRoom().name, first.client.CurrentRoom().name);
    // Gives the lone room an object, so that the move has something to clean up and the destroy
    // callback can be checked.
    const std::int32_t view = lone.client.Instantiate("InformationOnline");
    lone.log.Take();

    peers[3]->client.LeaveRoom();
    // More frames than a plain join needs: the leave has to reach the server, the lone player is
    // told to rejoin, and its client then leaves and asks again.
    Step(1.0 / 60, 6);
    EXPECT_EQ(lone.client.CurrentRoom().name, first.client.CurrentRoom().name);
    EXPECT_EQ(first.client.PlayerList().size(), 4u);
    // The game sees its object of the lone room go and a join, never a failure or a leave.
    EXPECT_EQ(lone.log.Take(), (std::vector<std::string>{"destroyed:" + std::to_string(view), "joined"}));
    // The younger room ended when its one player left it.
    EXPECT_EQ(server.Core().Stats().rooms, 1u);
}

}  // namespace
}  // namespace vex::test

namespace vex::test {
namespace {

// The client's transport in a cluster: in-process servers by address, the next Open going where
// the last Retarget pointed.
class ClusterTransport : public Transport {
public:
    // The servers are borrowed and must outlive the transport. The starting address is not checked
    // here; an unknown one makes at() throw on the first Open.
    ClusterTransport(std::map<std::string, server::InProcessRoomServer*> servers, std::string url)
        : servers_(std::move(servers)), url_(std::move(url)) {}
    void Open() override {
        // Replaces the transport of the previous connection, so events still unread there are not
        // seen by Poll after a move.
        current_ = std::make_unique<InProcessTransport>(*servers_.at(url_));
        current_->Open();
    }
    void Send(std::string_view bytes) override {
        if (current_) current_->Send(bytes);
    }
    void Close() override {
        if (current_) current_->Close();
    }
    bool Poll(TransportEvent& out) override { return current_ && current_->Poll(out); }
    // Changes just the address for the next Open; a running connection stays on its server. An
    // unknown address is refused and the earlier target kept.
    bool Retarget(std::string_view url) override {
        if (servers_.count(std::string(url)) == 0) return false;
        url_.assign(url);
        return true;
    }

private:
    std::map<std::string, server::InProcessRoomServer*> servers_;
    std::string url_;
    std::unique_ptr<InProcessTransport> current_;
};

using server::ConnId;

// A lobby that answers nothing by itself: the test plays the shared lobby through the cores' answers.
struct ScriptedLobby : server::LobbyHooks {
    // Both numbers must be handed back with the answer, so that the core can tell which request of
    // which connection it belongs to.
    struct Asked {
        ConnId conn;
        std::uint64_t search;
    };
    void RoomListed(const server::LobbyRoom&) override {}
    void RoomUnlisted(const std::string&) override {}
    bool Search(ConnId, std::uint64_t, const std::string&) override { return false; }
    // False means the lobby could not take the request, so the core decides by itself and seats
    // the player in a local room at once.
    bool SearchOrList(ConnId, std::uint64_t, const std::string&, const server::LobbyRoom&) override { return false; }
    // True means an answer will follow. The test gives it later through TicketChecked, and through
    // SearchDone for SearchOlder, using the recorded numbers.
    bool CheckTicket(ConnId conn, std::uint64_t search, const std::string&) override {
        tickets.push_back({conn, search});
        return true;
    }
    bool SearchOlder(ConnId conn, std::uint64_t search, const std::string&, const std::string&) override {
        older.push_back({conn, search});
        return true;
    }
    std::vector<Asked> tickets, older;
};

// A player waiting alone on one server while an older room of its search waits on another: the server
// asks the lobby, tells the player to rejoin there with a held seat, and the client goes and sits.
TEST(NetCluster, ALoneWaiterRejoinsAnOlderRoomOnAnotherServer) {
    server::InProcessRoomServer a, b;
    a.Core().SetLog([](std::string_view) {});
    b.Core().SetLog([](std::string_view) {});
    ScriptedLobby lobbyA, lobbyB;
    a.Core().SetLobby(&lobbyA);
    b.Core().SetLobby(&lobbyB);
    const NetProperties key = {{"k", std::string("m4")}};
    RoomOptions room;
    room.maxPlayers = 4;
    room.customProperties = key;
    room.lobbyProperties = {"k"};
    std::vector<std::unique_ptr<Peer>> onA;
    for (int i = 0; i < 3; ++i) onA.push_back(std::make_unique<Peer>(a));
    // The lone player starts on b and can reach a by address. It needs this transport instead of a
    // Peer, whose transport is tied to one server.
    ClusterTransport transport({{"ws://a/ws", &a}, {"ws://b/ws", &b}}, "ws://b/ws");
    NetworkClient lone(transport);
    lone.SetLog([](std::string_view) {});
    EventLog log;
    lone.AddListener(&log);
    double now = 1;
    // Both servers and the clients share one clock, so waiting times and held seats are measured
    // alike on either side.
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            now += 1.0 / 60;
            a.Advance(now);
            b.Advance(now);
            for (auto& p : onA) p->client.Service(now);
            lone.Service(now);
        }
    };
    for (auto& p : onA) p->client.Connect("1.2");
    lone.Connect("1.2");
    step(3);
    for (auto& p : onA) p->client.JoinOrCreateRoom(key, 4, room);
    lone.JoinOrCreateRoom(key, 4, room);
    step(3);
    // Both rooms were made in the same frame. This one counts as older because the test's lobby
    // answer says so; the core of b takes the lobby's word for it.
    const std::string older = onA[0]->client.CurrentRoom().name;
    ASSERT_EQ(onA[0]->client.PlayerList().size(), 3u);
    ASSERT_TRUE(lone.InRoom());
    const std::int32_t view = lone.Instantiate("InformationOnline");
    log.Take();

    step(60 * 5);  // alone a while: its server asks the lobby for an older room
    // Five seconds have passed with the search unanswered, and it was asked once.
    ASSERT_EQ(lobbyB.older.size(), 1u);
    // The answer names the server to go to and the ticket for the held seat. The client gets both
    // with the rejoin message.
    b.Core().SearchDone(lobbyB.older[0].conn, lobbyB.older[0].search,
                        {server::LobbyAnswer::Kind::Move, {}, "ws://a/ws", std::string(32, 'e'), false}, now);
    step(6);
    ASSERT_EQ(lobbyA.tickets.size(), 1u);  // on the other server, presenting the ticket
    // Plays the lobby's confirmation on the other side: the ticket stands for a seat in this room,
    // and the core of a seats the player there, the fourth beside the three already in.
    a.Core().TicketChecked(lobbyA.tickets[0].conn, lobbyA.tickets[0].search, older, now);
    step(3);
    EXPECT_EQ(lone.CurrentRoom().name, older);
    EXPECT_EQ(onA[0]->client.PlayerList().size(), 4u);
    // The client changed servers, yet the game sees no disconnect, no new connection and no leave,
    // just its old object going and the new join.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"destroyed:" + std::to_string(view), "joined"}));
    EXPECT_EQ(b.Core().Stats().rooms, 0u);
}

}  // namespace
}  // namespace vex::test
