// The room core with a shared lobby: what it lists, how it waits for the lobby's answers, and tickets.
#include <gtest/gtest.h>

#include <algorithm>

#include "room/CoreHarness.h"

namespace vex::test {
namespace {

// Runs a room core against an in-memory lobby that records what the core tells and asks it. A
// question is only noted in `searches` with its number; the answer comes when the test itself
// calls SearchDone or TicketChecked on the core with that number. A test can therefore look at the
// waiting state, send a stale answer or drop the connection in between. Listings are kept by room
// name, a later one replacing the earlier, so `listed` shows what is on offer now. With
// `reachable` false a question is still recorded but reports failure at once.
struct FakeLobby : server::LobbyHooks {
    void RoomListed(const server::LobbyRoom& room) override { listed[room.name] = room; }
    void RoomUnlisted(const std::string& name) override { listed.erase(name); }
    bool Search(ConnId conn, std::uint64_t search, const std::string& key) override {
        searches.push_back({conn, search, key});
        return reachable;
    }
    bool CheckTicket(ConnId conn, std::uint64_t search, const std::string& ticket) override {
        searches.push_back({conn, search, ticket});
        return reachable;
    }
    bool SearchOrList(ConnId conn, std::uint64_t search, const std::string& key,
                      const server::LobbyRoom& room) override {
        searches.push_back({conn, search, key});
        created.push_back(room);
        return reachable;
    }
    std::vector<server::LobbyRoom> created;
    // `text` holds the search key for Search and SearchOrList, but the ticket for CheckTicket.
    struct Asked {
        ConnId conn;
        std::uint64_t search;
        std::string text;
    };
    std::map<std::string, server::LobbyRoom> listed;
    std::vector<Asked> searches;
    bool reachable = true;
};

struct LobbyCore : CoreHarness {
    // Set in the body because `lobby` is constructed after the CoreHarness base and just before
    // the body runs.
    LobbyCore() { core.SetLobby(&lobby); }
    // The two empty fields are the url and the ticket, which a Move answer fills instead of the
    // room.
    server::LobbyAnswer Local(const std::string& room) { return {server::LobbyAnswer::Kind::Local, room, {}, {}}; }
    FakeLobby lobby;
};

const Json kProps = {{"mode", "classic"}};
const Json kLobby = Json::array({"mode"});

TEST(RoomLobby, ListsJoinableRoomsAsTheirSeatsChange) {
    LobbyCore h;
    const ConnId owner = h.Create(3, kProps, kLobby);
    const std::string room = h.RoomOf(owner);
    ASSERT_EQ(h.lobby.listed.count(room), 1u);
    // Three seats less the owner's leave 2; the guest seated below brings it to 1.
    EXPECT_EQ(h.lobby.listed[room].freeSeats, 2);
    EXPECT_EQ(h.lobby.listed[room].keys.size(), 4u);  // {} and {mode}, at size 3 and at any size

    // A join-random asks the lobby under one of the keys the room is listed under, and waits.
    const ConnId guest = h.JoinRandom(kProps, 3);
    ASSERT_EQ(h.lobby.searches.size(), 1u);
    const auto& keys = h.lobby.listed[room].keys;
    EXPECT_NE(std::find(keys.begin(), keys.end(), h.lobby.searches[0].text), keys.end());
    EXPECT_EQ(h.RoomOf(guest), "");
    h.core.SearchDone(guest, h.lobby.searches[0].search, h.Local(room), h.now);
    EXPECT_EQ(h.RoomOf(guest), room);
    EXPECT_EQ(h.lobby.listed[room].freeSeats, 1);

    // Closing takes the room off the list although a seat is still free; opening lists it again.
    h.Send(owner, Json{{"t", "setOpen"}, {"open", false}});
    EXPECT_EQ(h.lobby.listed.count(room), 0u);
    h.Send(owner, Json{{"t", "setOpen"}, {"open", true}});
    EXPECT_EQ(h.lobby.listed.count(room), 1u);
    h.core.Disconnect(owner, h.now);
    h.core.Disconnect(guest, h.now);
    EXPECT_TRUE(h.lobby.listed.empty());
}

TEST(RoomLobby, AnswersAndTickets) {
    LobbyCore h;
    const ConnId owner = h.Create(2, kProps, kLobby);
    const std::string room = h.RoomOf(owner);

    // While a search waits, another join-random or a create is refused; a stale answer changes nothing.
    const ConnId seeker = h.JoinRandom(kProps, 2);
    // Kept because the answers below must carry this number to count; search + 100 plays the stale
    // one.
    const std::uint64_t search = h.lobby.searches.back().search;
    h.Send(seeker, Json{{"t", "joinRandom"}, {"props", kProps}});
    h.Send(seeker, Json{{"t", "create"}, {"max", 2}});
    EXPECT_EQ(h.Last(seeker, "joinRandomFailed")->value("code", ""), net::err::kSearching);
    EXPECT_EQ(h.Last(seeker, "createFailed")->value("code", ""), net::err::kSearching);
    h.core.SearchDone(seeker, search + 100, h.Local(room), h.now);
    EXPECT_EQ(h.RoomOf(seeker), "");
    h.core.SearchDone(seeker, search, {server::LobbyAnswer::Kind::Move, {}, "ws://10.0.0.2:8080/ws", "ab"}, h.now);
    const Json* move = h.Last(seeker, "move");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->value("url", ""), "ws://10.0.0.2:8080/ws");
    EXPECT_EQ(move->value("ticket", ""), "ab");

    // An answer for a connection that left is dropped.
    const ConnId gone = h.JoinRandom(kProps, 2);
    h.core.Disconnect(gone, h.now);
    h.core.SearchDone(gone, h.lobby.searches.back().search, h.Local(room), h.now);
    // Still 2 seats less the owner's: the late answer took no seat for the departed connection.
    EXPECT_EQ(h.lobby.listed[room].freeSeats, 1);

    // The lobby away: the server's own rooms decide at once.
    h.lobby.reachable = false;
    // No SearchDone follows: Search returns false and the guest is seated before JoinRandom
    // returns. This takes the last of the 2 seats, which the "room full meanwhile" case below
    // relies on.
    const ConnId local = h.JoinRandom(kProps, 2);
    EXPECT_EQ(h.RoomOf(local), room);
    h.lobby.reachable = true;

    const std::string ticket(32, 'a');
    const struct {
        const char* what;
        std::string ticket;
        std::string room;  // what the lobby says the ticket holds
        const char* code;  // of the joinRandomFailed, or "" when seated
    } cases[] = {
        {"malformed", "xyz", "", net::err::kBadTicket},
        {"refused by the lobby", ticket, "", net::err::kBadTicket},
        {"room full meanwhile", ticket, room, net::err::kNoMatch},
        {"no such room", ticket, "room-999", net::err::kNoMatch},
    };
    for (const auto& c : cases) {
        const ConnId holder = h.Hello();
        // A question adds one entry to `searches`. If the count does not grow, the core turned the
        // ticket down by itself and there is no search number to answer.
        const std::size_t asked = h.lobby.searches.size();
        h.Send(holder, Json{{"t", "joinTicket"}, {"ticket", c.ticket}});
        if (h.lobby.searches.size() > asked)
            h.core.TicketChecked(holder, h.lobby.searches.back().search, c.room, h.now);
        const Json* failed = h.Last(holder, "joinRandomFailed");
        ASSERT_NE(failed, nullptr) << c.what;
        EXPECT_EQ(failed->value("code", ""), c.code) << c.what;
    }
}

TEST(RoomLobby, TicketSeatsTheHolder) {
    LobbyCore h;
    const ConnId owner = h.Create(2, kProps, kLobby);
    const ConnId holder = h.Hello();
    h.Send(holder, Json{{"t", "joinTicket"}, {"ticket", std::string(32, '0')}});
    // The room comes from the lobby's answer, not from the ticket text; the holder takes the
    // second of the 2 seats.
    h.core.TicketChecked(holder, h.lobby.searches.back().search, h.RoomOf(owner), h.now);
    EXPECT_EQ(h.RoomOf(holder), h.RoomOf(owner));

    CoreHarness alone;  // no lobby: no ticket is valid
    const ConnId c = alone.Hello();
    alone.Send(c, Json{{"t", "joinTicket"}, {"ticket", std::string(32, '0')}});
    EXPECT_EQ(alone.Last(c, "joinRandomFailed")->value("code", ""), net::err::kBadTicket);
}

}  // namespace
}  // namespace vex::test
