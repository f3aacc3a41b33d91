// A game client waiting alone in a younger room of the random mode, told by the service that an older
// room opened again, leaves its room for the older one and plays the whole match there.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cards/GameplayManager.h"
#include "hosts/headless/OnlineClient.h"
#include "online/OnlineSession.h"
#include "platform/network/InProcessTransport.h"
#include "platform/network/NetworkClient.h"
#include "server/core/InProcessRoomServer.h"

namespace vex {
namespace {

TEST(OnlineRejoin, ALoneWaiterMovesIntoTheOlderRoomThatOpensAgainAndPlaysItOut) {
    server::InProcessRoomServer server;
    server.Core().SetLog([](std::string_view) {});
    const std::string key = "VexoluneTypeGame2SizeRoom4";
    auto factory = [&] { return std::unique_ptr<net::Transport>(std::make_unique<net::InProcessTransport>(server)); };
    std::vector<std::unique_ptr<OnlineClient>> older;  // the players of the older room
    for (int i = 0; i < 3; ++i) {
        OnlineClient::Options o;
        o.seed = 40 + static_cast<std::uint64_t>(i);
        older.push_back(std::make_unique<OnlineClient>(o, factory));
    }
    OnlineClient::Options g;
    g.seed = 50;
    OnlineClient lone(g, factory);
    // A player outside the game, who fills the older room for a moment.
    net::InProcessTransport rawTransport(server);
    net::NetworkClient raw(rawTransport);
    raw.SetLog([](std::string_view) {});
    double now = 1;
    auto step = [&](bool olderToo, bool loneToo) {
        now += 1.0 / 60;
        server.Advance(now);
        raw.Service(now);
        if (olderToo)
            for (auto& c : older) c->Frame(1.0 / 60);
        if (loneToo) lone.Frame(1.0 / 60);
    };
    raw.Connect("1.3");
    for (int i = 0; i < 3; ++i) {
        older[static_cast<std::size_t>(i)]->Start();
        for (int f = 0; f < 600 && !older[static_cast<std::size_t>(i)]->Seated(); ++f) step(true, false);
        ASSERT_TRUE(older[static_cast<std::size_t>(i)]->Seated()) << i;
    }
    const std::string room = older[0]->RoomName();

    // The raw player fills the older room and the game client arrives meanwhile: it opens a room of
    // its own. The older room's players see none of it (they run no frame), so theirs stays open.
    net::RoomOptions options;
    options.maxPlayers = 4;
    options.customProperties = {{key, key}};
    options.lobbyProperties = {key};
    raw.JoinOrCreateRoom({{key, key}}, 4, options);
    lone.Start();
    auto searching = [&] {
        lone.host().engine().MakeCurrent();
        net::NetworkClient* client = OnlineSession::CurrentClient();
        return client && client->State() == net::ClientState::JoiningRoom;
    };
    for (int f = 0; f < 600 && !searching(); ++f) step(false, true);
    ASSERT_TRUE(searching());
    // The older room opens again right behind the lone client's search: the lone client hears of it
    // in the frame it joins its own room and deals there, so the echo of its deal never comes back.
    for (int f = 0; f < 600 && raw.State() != net::ClientState::Joined; ++f) step(false, false);
    raw.LeaveRoom();
    for (int f = 0; f < 600 && lone.RoomName() != room; ++f) step(false, true);
    ASSERT_EQ(lone.RoomName(), room);
    EXPECT_TRUE(lone.host().LogContains("an older room of this search is open"));
    EXPECT_EQ(server.Core().Stats().rooms, 1u);

    // The four play the match to its end on equal tables.
    bool ended = false;
    for (int f = 0; f < 60 * 60 * 20 && !ended; ++f) {
        step(true, true);
        ended = lone.Ended();
        for (auto& c : older) ended = ended && c->Ended();
    }
    EXPECT_TRUE(ended);
    ASSERT_NE(lone.table(), nullptr);
    EXPECT_FALSE(lone.table()->isNetworkError);
    EXPECT_GT(lone.history().states().size(), 10u);  // turns were played
    for (auto& c : older) {
        EXPECT_EQ(c->history().states(), lone.history().states());
        EXPECT_TRUE(c->Broken().empty()) << c->Broken().front();
    }
    EXPECT_TRUE(lone.Broken().empty()) << lone.Broken().front();
}

}  // namespace
}  // namespace vex
