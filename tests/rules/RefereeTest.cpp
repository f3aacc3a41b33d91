// The referee beside a room core: a two-seat room plays its first moves while its players and its
// master try what a tampered client would. An illegal call reaches nobody; its sender hears why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "room/CoreHarness.h"
#include "rules/Rules.h"
#include "server/referee/TableReferee.h"

namespace {

using vex::net::Json;
using vex::net::RpcTarget;
using vex::test::CoreHarness;

// Plays a two-seat room through a room core with a referee attached and checks, call by call, what
// is relayed and what is refused. SetUp seats both players and announces their seats before each
// test, and DealArgs uses Ids to turn a card list into the JSON of a deal. Call then sends one
// table call and reads the messages it caused. The referee keeps its own table from call to call,
// so the order within a test matters: a relayed move changes what the next may be, while a refused
// one must leave the table where it was.
Json Ids(const std::vector<vex::rules::Card>& cards, size_t from, size_t to) {
    Json out = Json::array();
    for (size_t i = from; i < to; ++i) out.push_back(cards[i].Text());
    return out;
}

// The deck unshuffled: seat 0 holds 0_0..6_0, seat 1 holds 7_0..12_0 and 13_4; seat 0 begins.
Json DealArgs(const std::vector<vex::rules::Card>& deck, int counter) {
    // The pile comes second, before the hands. Four hands of seven are dealt even with two seats:
    // cards 0 to 27 go to the hands and 28 to 107 to the pile, 80 cards.
    return Json::array(
        {counter, Ids(deck, 28, deck.size()), Ids(deck, 0, 7), Ids(deck, 7, 14), Ids(deck, 14, 21), Ids(deck, 21, 28)});
}

class RefereeRoom : public ::testing::Test {
protected:
    void SetUp() override {
        h.core.SetReferee(&referee);
        master = h.Create(2, Json::object(), Json::array());
        other = h.JoinRandom(Json::object(), 2);
        ASSERT_EQ(h.ActorOf(master), 1);
        ASSERT_EQ(h.ActorOf(other), 2);
        h.Send(master, Json{{"t", "instantiate"}, {"view", 1001}, {"tpl", "InformationOnline"}});
        h.Send(other, Json{{"t", "instantiate"}, {"view", 2001}, {"tpl", "InformationOnline"}});
        // Each player announces its own seat through its own view; the first argument is the seat,
        // 0 for the master and 1 for the other.
        h.Rpc(master, 1001, "Setup", RpcTarget::AllViaServerBuffered, Json::array({0, "A", 1000, 0}));
        h.Rpc(other, 2001, "Setup", RpcTarget::AllViaServerBuffered, Json::array({1, "B", 1000, 1}));
        h.Clear();
    }
    // Sends a call and says whether it was relayed (to both players); a refused one must reach no one
    // and answer its sender with the referee's code and a reason containing `why`.
    bool Call(vex::server::ConnId from, const std::string& name, RpcTarget target, Json args, const char* why = "") {
        // Old messages are dropped first, since a leftover error would make a relayed call look
        // refused.
        h.Clear();
        h.Rpc(from, 1, name, target, std::move(args));
        const vex::server::ConnId to = from == master ? other : master;
        const Json* error = h.Last(from, "error");
        // A missing error is what counts as relayed, so the checks after this run for refused
        // calls alone.
        if (error == nullptr) return true;
        EXPECT_EQ(error->value("code", ""), vex::server::RoomReferee::kRefusedCode);
        // With the default empty `why`, find returns 0 and any reason passes.
        EXPECT_NE(error->value("msg", "").find(why), std::string::npos) << name << ": " << error->value("msg", "");
        EXPECT_TRUE(h.RpcNames(to).empty()) << name << " reached the other player";
        EXPECT_TRUE(h.RpcNames(from).empty()) << name << " came back to its sender";
        return false;
    }

    CoreHarness h;
    vex::server::TableReferee referee;
    vex::server::ConnId master = 0, other = 0;
    const std::vector<vex::rules::Card> deck = vex::rules::Rules::Deck();
};

TEST_F(RefereeRoom, TheDealComesFromTheMasterAndHoldsExactlyTheDeck) {
    EXPECT_FALSE(Call(other, "SyncDataBeforePlayGameForMasterClient", RpcTarget::AllViaServerBuffered,
                      DealArgs(deck, 2222), "only the master client deals"));
    std::vector<vex::rules::Card> stacked = deck;
    // Index 30 lies in the pile, so the hands look honest and the doubled card shows only when the
    // pile is counted too.
    stacked[30] = stacked[0];  // a 0_0 more than the deck holds, a card missing
    EXPECT_FALSE(Call(master, "SyncDataBeforePlayGameForMasterClient", RpcTarget::AllViaServerBuffered,
                      DealArgs(stacked, 2222), "more often than the deck holds it"));
    // Two seats start at 2222 or 2223, the counter modulo 2 being the seat that begins; 3333 would
    // fit three seats.
    EXPECT_FALSE(Call(master, "SyncDataBeforePlayGameForMasterClient", RpcTarget::AllViaServerBuffered,
                      DealArgs(deck, 3333), "turn counter"));
    EXPECT_FALSE(Call(master, "PlayACard", RpcTarget::AllViaServer, Json::array({0, 0}), "no deal"));
    EXPECT_TRUE(
        Call(master, "SyncDataBeforePlayGameForMasterClient", RpcTarget::AllViaServerBuffered, DealArgs(deck, 2222)));
    // One for each refused call above; the accepted deal adds none, and shows that the refusals
    // left the room ready to be dealt.
    EXPECT_EQ(h.core.Stats().refereeRefused, 4u);
}

TEST_F(RefereeRoom, OnlyTheTurnSeatsOwnerDecidesAndOnlyWhatTheRulesAllowNow) {
    ASSERT_TRUE(
        Call(master, "SyncDataBeforePlayGameForMasterClient", RpcTarget::AllViaServerBuffered, DealArgs(deck, 2222)));
    // The relayed rows form one short match: from counter 2222 seat 0 plays 0_0, seat 1 plays the
    // wild 13_4 from index 6 and names colour 0, seat 0 plays 2_0, seat 1 plays 7_0. Indexes shift
    // as cards leave: once 0_0 is gone, index 0 is 1_0. A refused row expects the reason that fits
    // the table at its place, so moving a row can change the right answer.
    struct Step {
        bool fromMaster;
        const char* name;
        RpcTarget target;
        Json args;
        const char* refusal;  // null: relayed
    } steps[] = {
        {false, "PlayACard", RpcTarget::AllViaServer, Json::array({0, 0}), "does not hold seat 0"},
        {false, "CallMasterClient_PlayACard", RpcTarget::MasterClient, Json::array({0, 0}), "does not hold seat 0"},
        {true, "PlayACard", RpcTarget::AllViaServer, Json::array({1, 0}), "relays no request of its owner"},
        {false, "ExecuteDrawCard", RpcTarget::AllViaServer, Json::array(), "does not hold the turn seat 0"},
        {true, "ChooseColor", RpcTarget::AllViaServer, Json::array({2}), "not a move of this moment"},
        {false, "NextTurn", RpcTarget::AllViaServer, Json::array({1}), "only the master client"},
        {true, "NextTurn", RpcTarget::AllViaServer, Json::array({1}), "not a move of this moment"},
        {true, "CallMasterClient_NextTurn", RpcTarget::MasterClient, Json::array({1}), "not a move of this moment"},
        {true, "PlayACard", RpcTarget::AllViaServer, Json::array({0, 9}), "holds no card at hand index 9"},
        {true, "PlayACard", RpcTarget::AllViaServer, Json::array({0, "x"}), "carries a seat and a hand index"},
        {true, "PlayACard", RpcTarget::AllViaServer, Json::array({0, 0}), nullptr},  // 0_0
        {true, "PlayACard", RpcTarget::AllViaServer, Json::array({0, 0}), "does not hold the turn"},
        {false, "PlayACard", RpcTarget::AllViaServer, Json::array({1, 6}), nullptr},  // 13_4
        {false, "ExecuteDrawCard", RpcTarget::AllViaServer, Json::array(), "waits for a colour"},
        {false, "ChooseColor", RpcTarget::AllViaServer, Json::array({7}), "not a colour of the deck"},
        {true, "ChooseColor", RpcTarget::AllViaServer, Json::array({1}), "does not hold the turn seat 1"},
        {false, "ChooseColor", RpcTarget::AllViaServer, Json::array({0}), nullptr},
        // Seat 0 holds 1_0..6_0: blue was named, so it plays; 2_0 is at index 1.
        {true, "PlayACard", RpcTarget::AllViaServer, Json::array({0, 1}), nullptr},
        // Seat 1 may ask the master to play for it; the master relays exactly that request once.
        {false, "CallMasterClient_PlayACard", RpcTarget::MasterClient, Json::array({1, 0}), nullptr},
        {true, "PlayACard", RpcTarget::AllViaServer, Json::array({1, 1}), "relays no request of its owner"},
        {true, "PlayACard", RpcTarget::AllViaServer, Json::array({1, 0}), nullptr},  // 7_0
    };
    int refused = 0;
    for (Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " " + s.args.dump());
        const bool relayed = Call(s.fromMaster ? master : other, s.name, s.target, s.args, s.refusal ? s.refusal : "");
        EXPECT_EQ(relayed, s.refusal == nullptr);
        // Counted from the rows: 15 of the 21 are refusals, the other six are relayed.
        refused += s.refusal ? 1 : 0;
    }
    EXPECT_EQ(h.core.Stats().refereeRefused, static_cast<std::uint64_t>(refused));
    const auto rooms = referee.DealtRooms();
    ASSERT_EQ(rooms.size(), 1u);
    const vex::rules::TableState* state = referee.StateOf(rooms[0]);
    ASSERT_NE(state, nullptr);
    // Four turn changes from 2222 give 2226, which is even, so seat 0 plays. The relayed request
    // to the master changes no turn.
    EXPECT_EQ(state->SeatToPlay(), 0);
    EXPECT_EQ(state->top.Text(), "7_0");
    // The referee's refusals are logged with the connection, rate-limited.
    int lines = 0;
    for (const std::string& line : h.log) lines += line.find("referee refused") != std::string::npos ? 1 : 0;
    EXPECT_GE(lines, 1);
    EXPECT_LT(lines, refused);
}

TEST_F(RefereeRoom, ASeatIsAnnouncedOnlyByItsRosterObjectsOwnerAndLeavesWithIt) {
    EXPECT_FALSE(Call(other, "SyncDataBeforePlayGameForMasterClient", RpcTarget::AllViaServerBuffered,
                      DealArgs(deck, 2222), "only the master"));
    h.Clear();
    // Sent directly because Call uses view 1, while this needs the master's view 1001. The
    // arguments are the other player's own from SetUp; only the view is wrong.
    h.Rpc(other, 1001, "Setup", RpcTarget::AllViaServerBuffered, Json::array({1, "B", 1000, 1}));
    ASSERT_NE(h.Last(other, "error"), nullptr);
    EXPECT_TRUE(h.RpcNames(master).empty());
    // 2223 is odd, so seat 1 begins and the other player can move at once.
    ASSERT_TRUE(
        Call(master, "SyncDataBeforePlayGameForMasterClient", RpcTarget::AllViaServerBuffered, DealArgs(deck, 2223)));
    ASSERT_TRUE(Call(other, "PlayACard", RpcTarget::AllViaServer, Json::array({1, 0})));
    // The match has begun: a player who leaves ends it, and no later decision is taken.
    h.Send(other, Json{{"t", "leave"}});
    // After seat 1's play it is seat 0's turn and seat 0 has a card at index 0, so the departure
    // is what gets this refused.
    EXPECT_FALSE(Call(master, "PlayACard", RpcTarget::AllViaServer, Json::array({0, 0}), "a player left"));
    // An empty room takes its match with it.
    h.Send(master, Json{{"t", "leave"}});
    EXPECT_EQ(referee.RoomsFollowed(), 0u);
}

}  // namespace
