// Cost of the room server's referee: every call of a seeded four-seat match of legal moves (the
// seat announcements, the deal, each decision) judged as the room core hands it over, and the
// memory the referee holds for the match.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/Rules.h"
#include "server/referee/TableReferee.h"

namespace {

using nlohmann::json;
using namespace vex::rules;

// One call as it will be judged. The benchmark hands the referee only the address of args, so the
// vector of calls has to outlive the judging loop.
struct Call {
    std::int32_t sender;
    std::int64_t view;
    std::string name;
    json args;
};

// Seat s is actor s + 1; actor 1 is the master client.
std::vector<Call> MatchCalls(std::uint32_t seed) {
    std::vector<Call> calls;
    // Seats announce themselves on views of their own: seat 2 is sender 3 on view 3001. The calls
    // after these go to view 1.
    for (int s = 0; s < 4; ++s) calls.push_back({s + 1, (s + 1) * 1000 + 1, "Setup", json::array({s, "P", 1000, s})});
    // One generator shuffles the deck, picks the deal counter and then picks each move, so an
    // extra draw from it changes the rest of the match.
    std::mt19937 random(seed);
    std::vector<Card> deck = Rules::Deck();
    std::shuffle(deck.begin(), deck.end(), random);
    DealMove deal;
    deal.counter = 4444 + static_cast<int>(random() % 4);
    // The arguments go in order: counter, pile, then the hands of seats 0 to 3. Cards 0 to 27 of
    // the shuffled deck make the hands, so seat 2 holds cards 14 to 20, and the pile starts at 28.
    json dealArgs = json::array({deal.counter});
    json pile = json::array();
    for (size_t i = 28; i < deck.size(); ++i) pile.push_back(deck[i].Text());
    dealArgs.push_back(pile);
    for (size_t s = 0; s < 4; ++s) {
        json hand = json::array();
        for (size_t i = 7 * s; i < 7 * s + 7; ++i) hand.push_back(deck[i].Text());
        dealArgs.push_back(hand);
    }
    calls.push_back({1, 1, "SyncDataBeforePlayGameForMasterClient", dealArgs});
    // The same split as in the JSON above. If the two differed, the moves chosen from this state
    // would not fit the deal the referee was told of.
    deal.pile.assign(deck.begin() + 28, deck.end());
    for (size_t s = 0; s < 4; ++s)
        deal.hands[s].assign(deck.begin() + static_cast<long>(7 * s), deck.begin() + static_cast<long>(7 * s + 7));
    TableState state = Rules::NewTable(4);
    Rules::ApplyInPlace(state, deal, nullptr);
    // The limit counts the five opening calls too and stops a match that goes on too long.
    while (state.phase != Phase::Ended && calls.size() < 3000) {
        const int seat = state.SeatToPlay();
        // Each candidate pairs a move with the call that announces it, so that what is applied
        // here and what is recorded cannot drift apart.
        std::vector<std::pair<TableMove, Call>> legal;
        for (int i = 0; i < static_cast<int>(state.hands[static_cast<size_t>(seat)].size()); ++i)
            legal.push_back({PlayMove{seat, i}, {seat + 1, 1, "PlayACard", json::array({seat, i})}});
        legal.push_back({DrawMove{seat}, {seat + 1, 1, "ExecuteDrawCard", json::array()}});
        legal.push_back({KeepMove{seat}, {seat + 1, 1, "CallMasterClient_NextTurn", json::array({1})}});
        legal.push_back({NextTurnMove{1}, {1, 1, "NextTurn", json::array({1})}});
        for (int c = 0; c < 4; ++c)
            legal.push_back({ChooseColourMove{seat, c}, {seat + 1, 1, "ChooseColor", json::array({c})}});
        // Candidates are listed without regard to the rules, then tried against the current state;
        // those refused are dropped.
        std::erase_if(legal, [&](const auto& m) { return !Rules::Apply(state, m.first).ok(); });
        if (legal.empty()) break;
        const auto& pick = legal[random() % legal.size()];
        Rules::ApplyInPlace(state, pick.first, nullptr);
        Rules::Settle(state, nullptr);
        calls.push_back(pick.second);
    }
    return calls;
}

void BM_RefereeJudgesAMatch(benchmark::State& st) {
    const std::vector<Call> calls = MatchCalls(7);
    std::uint64_t room = 0, judged = 0, refused = 0;
    std::size_t bytes = 0;
    vex::server::TableReferee referee;
    for (auto _ : st) {
        // A new room number for each pass, so that a match starts without anything held for the
        // one before.
        ++room;
        for (const Call& c : calls) {
            vex::server::RefereeCall call;
            call.room = room;
            call.roomSize = 4;
            call.gameVersion = "1.2";
            call.sender = c.sender;
            call.master = 1;
            call.view = c.view;
            call.name = c.name;
            call.target = 2;
            call.args = &c.args;
            refused += referee.Judge(call).empty() ? 0 : 1;
            ++judged;
        }
        // Read before the room is closed, while the match is still held; the counter reports the
        // last pass.
        bytes = referee.BytesHeld(room);
        referee.RoomClosed(room);
    }
    st.counters["callsPerMatch"] = static_cast<double>(calls.size());
    st.counters["calls/s"] = benchmark::Counter(static_cast<double>(judged), benchmark::Counter::kIsRate);
    // The sum over all passes, unlike callsPerMatch, which describes one match.
    st.counters["refused"] = static_cast<double>(refused);
    st.counters["bytesPerMatch"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RefereeJudgesAMatch);

}  // namespace
