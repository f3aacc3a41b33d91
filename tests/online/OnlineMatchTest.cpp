// Whole online matches in one process: headless clients with one room core between them, on the
// virtual clock, and the edge cases of matchmaking, seating, the deal and the remote calls.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "cards/GameplayManager.h"
#include "cards/TableRules.h"
#include "hosts/headless/OnlineClient.h"
#include "hosts/headless/OnlineMatchRunner.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "online/InformationOnline.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "online/RoomNetworkManager.h"
#include "online/TableNetworkOnline.h"
#include "platform/Text.h"

namespace vex {
namespace {

void ExpectWholeMatch(const OnlineMatchRunner::Report& r) {
    EXPECT_TRUE(r.ended) << r.BrokenText();
    EXPECT_TRUE(r.tablesEqual) << r.BrokenText();
    EXPECT_TRUE(r.broken.empty()) << r.BrokenText();
}

bool Everywhere(OnlineMatchRunner& runner, const std::string& fragment) {
    for (int i = 0; i < runner.clientCount(); ++i)
        if (!runner.dropped(i) && !runner.client(i).host().LogContains(fragment)) return false;
    return true;
}

// The hand area of every seat and the table's turn once a client is seated, as the room's layout
// gives them: the own hand at the bottom, the others around the table in seat order (two seats:
// across the table).
TEST(OnlineMatch, EverySeatCountPlaysToTheEndWithTheOwnHandAtTheBottom) {
    struct Case {
        int seats;
        bool jitter;
    };
    for (const Case c : {Case{2, false}, Case{3, true}, Case{4, false}, Case{4, true}}) {
        SCOPED_TRACE("seats " + std::to_string(c.seats) + (c.jitter ? " jittered" : ""));
        OnlineMatchRunner::Options o;
        o.seats = c.seats;
        o.seed = 11;
        o.frameJitter = c.jitter;
        std::vector<bool> looked(4, false);
        std::set<int> seats;
        o.afterFrame = [&](OnlineMatchRunner& run) {
            for (int i = 0; i < run.clientCount(); ++i) {
                if (looked[i] || !run.started(i) || !run.client(i).Seated()) continue;
                looked[i] = true;
                GameplayManager* t = run.client(i).table();
                const int local = t->idMainPlayer;
                seats.insert(local);
                for (int k = 0; k < c.seats; ++k) {
                    const int expected =
                        c.seats == 2 ? (k == local ? 0 : 2) : ((k - local) % c.seats + c.seats) % c.seats;
                    EXPECT_EQ(t->PosOf(k), expected) << "client " << i << " seat " << k;
                }
                const float z4[4] = {0, -270, -180, -90}, z3[3] = {0, -180, -90}, z2[2] = {0, -180};
                const float z = c.seats == 4 ? z4[local] : c.seats == 3 ? z3[local] : z2[local];
                // Euler angles read back in 0..360.
                EXPECT_NEAR(std::fmod(t->table->transform().localEulerAngles().z - z + 720.0f, 360.0f), 0.0f, 0.01f)
                    << "client " << i;
                GameObject* group = c.seats == 4   ? t->listNamePlayerOnline4PlayersUI
                                    : c.seats == 3 ? t->listNamePlayerOnline3PlayersUI
                                                   : t->listNamePlayerOnline2PlayersUI;
                EXPECT_TRUE(group->GetChild(local)->activeSelf()) << "client " << i;
            }
        };
        const OnlineMatchRunner::Report r = OnlineMatchRunner::Run(o);
        ExpectWholeMatch(r);
        EXPECT_EQ(static_cast<int>(seats.size()), c.seats);
        EXPECT_GT(r.turns, 4);
        for (const auto& client : r.clients) EXPECT_EQ(client.ranking.size(), static_cast<size_t>(c.seats));
    }
}

// Players who tap anything the table shows, at any moment (during the waits of the online calls,
// after a keep, on the pile twice): no tap makes a client leave the others.
TEST(OnlineMatch, EagerTappersNeverPartTheTables) {
    for (std::uint64_t seed : {21, 22, 23}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        OnlineMatchRunner::Options o;
        o.seed = seed;
        o.frameJitter = true;
        o.maxDelayFrames = 6;
        o.taps = MatchDriver::Taps::Eager;
        o.stuckAfterGameSeconds = 20000;  // eager players draw a lot: long matches
        ExpectWholeMatch(OnlineMatchRunner::Run(o));
    }
}

TEST(OnlineMatch, ALateJoinerHoldsTheMastersDealAndEverySeatBeforeIt) {
    OnlineMatchRunner::Options o;
    o.seed = 3;
    o.maxDelayFrames = 8;
    bool checked = false;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (checked || !run.started(3) || !run.client(3).Seated()) return;
        checked = true;
        GameplayManager* master = run.client(0).table();
        const std::string dealt = TableHistory::StateOf(*master);
        GameplayManager* late = run.client(3).table();
        EXPECT_EQ(TableHistory::StateOf(*late), dealt);
        EXPECT_EQ(late->listIdWattingCard.size(), static_cast<size_t>(TableRules::kDeckSize - 28));
        std::set<int> others;
        for (InformationOnline* r : RoomNetworkManager::Instance->Roster())
            if (r != RoomNetworkManager::Instance->informationOnlineHandle.get()) others.insert(r->idPlayer);
        EXPECT_EQ(others, (std::set<int>{0, 1, 2}));
        EXPECT_EQ(late->idMainPlayer, 3);
    };
    ExpectWholeMatch(OnlineMatchRunner::Run(o));
    EXPECT_TRUE(checked);
}

// The player who taps a card sees it leave the hand only once the server has sent the play back:
// the 0.75 s wait of the tap, then the way out and the way back.
TEST(OnlineMatch, TheOwnPlayMovesOnlyAfterTheServersEcho) {
    OnlineMatchRunner::Options o;
    o.seed = 5;
    o.minDelayFrames = o.maxDelayFrames = 30;  // half a second each way
    std::vector<int> taps(4, 0);
    std::vector<double> tapAt(4, -1);
    std::vector<size_t> hand(4, 0);
    double shortest = 1e9;
    int plays = 0;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        for (int i = 0; i < run.clientCount(); ++i) {
            if (!run.started(i) || !run.client(i).driver()) continue;
            OnlineClient& c = run.client(i);
            GameplayManager* t = c.table();
            const int now = c.driver()->pressesOf(MatchDriver::OfferKind::Card);
            if (now > taps[i]) tapAt[i] = run.now();
            taps[i] = now;
            const size_t size = t->IdListOf(t->idMainPlayer).size();
            if (size < hand[i] && tapAt[i] >= 0) {
                shortest = std::min(shortest, run.now() - tapAt[i]);
                ++plays;
                tapAt[i] = -1;
            }
            hand[i] = size;
        }
    };
    ExpectWholeMatch(OnlineMatchRunner::Run(o));
    EXPECT_GT(plays, 3);
    EXPECT_GE(shortest, 0.75 + 2 * 0.5 - 0.02);
}

// Two keep requests within 0.75 s: the master sends one "NextTurn", and after a keep the pile and
// the hand take no tap until it arrives.
TEST(OnlineMatch, TwoKeepRequestsGiveOneNextTurnAndAKeepShutsThePile) {
    int replaced = 0, keeps = 0;
    for (std::uint64_t seed = 1; seed <= 6 && replaced == 0; ++seed) {
        OnlineMatchRunner::Options o;
        o.seed = seed;
        o.afterFrame = [&](OnlineMatchRunner& run) {
            for (int i = 0; i < run.clientCount(); ++i) {
                if (!run.started(i)) continue;
                GameplayManager* t = run.client(i).table();
                if (!t || !t->onceTimeButtonKeepOrPlay || t->SeatToPlay() != t->idMainPlayer) continue;
                t->ButtonKeep();
                EXPECT_FALSE(t->onceTimeDrawCard);
                EXPECT_FALSE(t->isReadyClickCard);
                const auto sent = run.client(i).messagesSent();
                t->DrawCard();
                EXPECT_EQ(run.client(i).messagesSent(), sent) << "a tap on the pile after a keep sent a draw";
                TableNetworkOnline::Instance->CallMasterClient_NextTurn_RPC(1);
                ++keeps;
            }
        };
        OnlineMatchRunner runner(o);
        const OnlineMatchRunner::Report r = runner.Run();
        ExpectWholeMatch(r);
        runner.client(0).table();
        TableNetworkOnline* master = TableNetworkOnline::Instance;
        replaced += master->keepsReplaced;
        for (int i = 0; i < runner.clientCount(); ++i) {
            runner.client(i).table();
            EXPECT_EQ(TableNetworkOnline::Instance->nextTurnsApplied, master->keepsRelayed) << "client " << i;
        }
    }
    EXPECT_GT(keeps, 0);
    EXPECT_GT(replaced, 0);
}

// Calls that name what is not the sender's (another seat, another player's roster) or a card the
// hand does not hold change nothing on any client, are logged, and the match plays on.
TEST(OnlineMatch, CallsForAnotherSeatOrAMissingCardAreIgnoredEverywhere) {
    OnlineMatchRunner::Options o;
    o.seed = 2;
    bool otherSeat = false, badIndex = false, roster = false;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (!run.started(3)) return;
        OnlineClient& c = run.client(1);
        GameplayManager* t = c.table();
        GameManager* gm = GameManager::Instance;
        if (!t || !gm || gm->statusGame != GameManager::StatusGame::Playing || !t->isStartGame) return;
        net::NetworkClient* net = OnlineSession::Instance->client();
        if (!roster) {
            roster = true;
            for (InformationOnline* r : RoomNetworkManager::Instance->Roster())
                if (r->owner == net->MasterClient())
                    net->Rpc(r->view, RemoteCalls::Setup, net::RpcTarget::AllViaServerBuffered,
                             {std::int32_t{3}, std::string("INTRUDER"), std::int32_t{1}, std::int32_t{-1}});
        }
        const int turnSeat = t->SeatToPlay();
        if (!otherSeat && turnSeat != t->idMainPlayer && !t->cNextTurn) {
            otherSeat = true;
            TableNetworkOnline::Instance->PlayACard_RPC(turnSeat, 0);
        }
        if (!badIndex && turnSeat == t->idMainPlayer && t->isReadyClickCard) {
            badIndex = true;
            TableNetworkOnline::Instance->PlayACard_RPC(turnSeat, 99);
        }
    };
    OnlineMatchRunner runner(o);
    ExpectWholeMatch(runner.Run());
    ASSERT_TRUE(otherSeat && badIndex && roster);
    EXPECT_TRUE(Everywhere(runner, "\"PlayACard\" from player 2 ignored: "));
    EXPECT_TRUE(Everywhere(runner, "holds no card at hand index 99"));
    EXPECT_TRUE(Everywhere(runner, "player 2 announced a seat on the roster of player 1; ignored"));
}

// A decision of the turn seat that the table cannot take ends the match as a network error on
// every client instead of leaving the table waiting.
TEST(OnlineMatch, ARefusedDecisionOfTheTurnSeatEndsTheMatchAsANetworkError) {
    enum class Kind { UnplayableCard, ColourOutsideTheDeck };
    for (const Kind kind : {Kind::UnplayableCard, Kind::ColourOutsideTheDeck}) {
        SCOPED_TRACE(kind == Kind::UnplayableCard ? "unplayable card" : "colour 7");
        bool sent = false;
        for (std::uint64_t seed = 1; seed <= 8 && !sent; ++seed) {
            OnlineMatchRunner::Options o;
            o.seed = seed;
            o.afterFrame = [&](OnlineMatchRunner& run) {
                for (int i = 0; i < run.clientCount() && !sent; ++i) {
                    if (!run.started(i)) continue;
                    GameplayManager* t = run.client(i).table();
                    if (!t || t->SeatToPlay() != t->idMainPlayer) continue;
                    if (kind == Kind::ColourOutsideTheDeck) {
                        if (!t->isWaitingChoose || !t->onceTimeButtonChooseColor) continue;
                        TableNetworkOnline::Instance->ChooseColor_RPC(7);
                        sent = true;
                    } else if (t->isReadyClickCard) {
                        const auto& ids = t->IdListOf(t->idMainPlayer);
                        for (size_t j = 0; j < ids.size() && !sent; ++j) {
                            TableRules::Face f;
                            TableRules::ParseCardId(ids[j], f.value, f.colour);
                            if (TableRules::CanPlay(f, t->TopFace(), t->idColorChoose)) continue;
                            TableNetworkOnline::Instance->PlayACard_RPC(t->idMainPlayer, static_cast<int>(j));
                            sent = true;
                        }
                    }
                }
            };
            OnlineMatchRunner runner(o);
            const OnlineMatchRunner::Report r = runner.Run();
            if (!sent) continue;
            EXPECT_TRUE(r.ended) << r.BrokenText();
            for (int i = 0; i < runner.clientCount(); ++i) {
                GameplayManager* t = runner.client(i).table();
                EXPECT_TRUE(t->isNetworkError) << "client " << i;
                EXPECT_EQ(t->endGameUI->GetChild(1)->GetComponent<Text>()->text, "Network error!");
            }
            EXPECT_TRUE(Everywhere(runner, "the match ends as a network error"));
        }
        EXPECT_TRUE(sent);
    }
}

// Joiners who arrive together, at the latencies of a phone network: every client derives the
// seats from the room's join order, so none is claimed twice at any delay, and no match ends in a
// network error.
TEST(OnlineMatch, JoinersArrivingTogetherTakeDistinctSeatsAtEveryLatency) {
    struct Delay {
        double ms, jitter;
    };
    for (int seats = 2; seats <= 4; ++seats)
        for (const Delay d : {Delay{0, 0}, Delay{150, 100}, Delay{500, 300}}) {
            SCOPED_TRACE(std::to_string(seats) + " seats, " + std::to_string(int(d.ms)) + " ± " +
                         std::to_string(int(d.jitter)) + " ms");
            OnlineMatchRunner::Options o;
            o.seats = seats;
            o.seed = 7 + static_cast<std::uint64_t>(seats);
            o.together = seats - 1;
            o.maxDelayFrames = 0;
            o.delayMs = d.ms;
            o.jitterMs = d.jitter;
            o.frameJitter = d.ms > 0;
            OnlineMatchRunner runner(o);
            const OnlineMatchRunner::Report r = runner.Run();
            ExpectWholeMatch(r);
            std::set<int> taken;
            for (int i = 0; i < runner.clientCount(); ++i) {
                taken.insert(r.clients[static_cast<size_t>(i)].seat);
                EXPECT_FALSE(runner.client(i).table()->isNetworkError) << "client " << i;
            }
            EXPECT_EQ(static_cast<int>(taken.size()), seats);
            EXPECT_FALSE(taken.count(-1));
        }
}

// The last joiner fills the room and another player leaves at once, before the master's close
// reaches the server (earlier, each client started when it saw the room full, and one that saw it
// short searched for ever in the closed room): every client reads the short room at the close, nobody starts, the room
// opens again, and the next searcher fills it for a whole match. Nobody is left searching in a
// closed room.
TEST(OnlineMatch, APlayerWhoLeavesAsTheRoomFillsReopensItForTheNextSearcher) {
    OnlineMatchRunner::Options o;
    o.seats = 4;
    o.clients = 5;
    o.seed = 9;
    bool left = false;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (left || !run.started(0)) return;
        run.client(0).host().engine().MakeCurrent();
        net::NetworkClient* master = OnlineSession::CurrentClient();
        // The master has just closed the full room; its decision is on its way to the server.
        if (!master || master->PlayerList().size() < 4 || master->CurrentRoom().open) return;
        left = true;
        run.Drop(1);
    };
    OnlineMatchRunner runner(o);
    const OnlineMatchRunner::Report r = runner.Run();
    ASSERT_TRUE(left);
    ExpectWholeMatch(r);
    for (int i : {0, 2, 3}) {
        EXPECT_TRUE(runner.client(i).host().LogContains("it opens again and the search goes on")) << "client " << i;
    }
    std::set<int> seats;
    for (int i : {0, 2, 3, 4}) {
        seats.insert(r.clients[static_cast<size_t>(i)].seat);
        EXPECT_TRUE(runner.client(i).InMatch()) << "client " << i;
        EXPECT_FALSE(runner.client(i).table()->isNetworkError) << "client " << i;
        runner.client(i).host().engine().MakeCurrent();
        EXPECT_FALSE(GameManager::Instance->isForceToWin) << "client " << i << " saw a player leave the match";
    }
    EXPECT_EQ(seats, (std::set<int>{0, 1, 2, 3}));
}

// The master client leaves before the room is full: the new master deals again, the others take
// its deal in place of the first, and the room, filled by a newcomer, plays to the end.
TEST(OnlineMatch, WhenTheMasterLeavesEarlyTheNewMasterDealsAgain) {
    OnlineMatchRunner::Options o;
    o.seats = 4;
    o.clients = 5;
    o.seed = 4;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        // Clients 1 and 2 hold the first deal when its maker goes.
        if (run.dropped(0) || !run.started(2) || !run.client(2).Seated()) return;
        run.Drop(0);
    };
    OnlineMatchRunner runner(o);
    const OnlineMatchRunner::Report r = runner.Run();
    ExpectWholeMatch(r);
    EXPECT_TRUE(runner.client(1).host().LogContains("this client deals again"));
    std::set<int> seats;
    for (int i = 1; i < 5; ++i) seats.insert(r.clients[i].seat);
    EXPECT_EQ(seats, (std::set<int>{0, 1, 2, 3}));
    ASSERT_FALSE(runner.client(1).table()->isNetworkError);
}

// A player who leaves during play ends the match for the others, who are told so.
TEST(OnlineMatch, APlayerWhoLeavesDuringPlayEndsTheMatchForTheOthers) {
    OnlineMatchRunner::Options o;
    o.seed = 8;
    int turnsBefore = -1;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (run.dropped(2) || !run.started(3)) return;
        const int turns = static_cast<int>(run.client(2).history().states().size());
        if (turns < 6) return;
        turnsBefore = turns;
        run.Drop(2);
    };
    OnlineMatchRunner runner(o);
    const OnlineMatchRunner::Report r = runner.Run();
    ASSERT_GE(turnsBefore, 6);
    ExpectWholeMatch(r);
    const int leaver = r.clients[2].seat;
    for (int i : {0, 1, 3}) {
        SCOPED_TRACE("client " + std::to_string(i));
        GameplayManager* t = runner.client(i).table();
        EXPECT_FALSE(t->isEndGameFullPlayer);
        EXPECT_EQ(t->endGameUI->GetChild(1)->GetComponent<Text>()->text, "There is a player disconnected!");
        // The leaver ranks last and is named so; the rating moves by the table for the place.
        const auto& ranking = r.clients[static_cast<size_t>(i)].ranking;
        ASSERT_EQ(ranking.size(), 4u);
        EXPECT_EQ(ranking.back().seat, leaver);
        EXPECT_NE(ranking.back().name.find("(LEFT)"), std::string::npos) << ranking.back().name;
        int place = 0;
        for (const auto& rank : ranking)
            if (rank.seat == r.clients[static_cast<size_t>(i)].seat) place = rank.place;
        EXPECT_EQ(runner.client(i).host().preferences().GetInt(StoredKeys::Elo) - 1000, TableRules::EloChange(place));
    }
}

// A deal that does not hold the deck is refused before it is taken: the lists keep what they
// held and the match ends as a network error.
TEST(OnlineMatch, ADealThatDoesNotHoldTheDeckEndsTheMatchAsANetworkError) {
    OnlineMatchRunner::Options o;
    o.seats = 2;
    o.seed = 6;
    bool sent = false;
    std::string before;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (sent || !run.client(0).Seated()) return;
        GameplayManager* t = run.client(0).table();
        before = TableHistory::StateOf(*t);
        net::StringArray pile = t->listIdWattingCard;
        pile[0] = pile[1];  // one card twice, another gone
        OnlineSession::Instance->client()->Rpc(RemoteCalls::kTableView,
                                               RemoteCalls::SyncDataBeforePlayGameForMasterClient,
                                               net::RpcTarget::AllViaServerBuffered,
                                               {std::int32_t{t->idTurnPlayer}, pile, t->listIdCardPlayer1,
                                                t->listIdCardPlayer2, t->listIdCardPlayer3, t->listIdCardPlayer4});
        sent = true;
    };
    OnlineMatchRunner runner(o);
    const OnlineMatchRunner::Report r = runner.Run();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(r.ended) << r.BrokenText();
    ASSERT_TRUE(runner.started(1));  // the later joiner receives the refused deal from the buffer
    for (int i = 0; i < runner.clientCount(); ++i) {
        GameplayManager* t = runner.client(i).table();
        EXPECT_TRUE(t->isNetworkError) << "client " << i;
        EXPECT_TRUE(runner.client(i).host().LogContains("the deal from the master client is refused"));
    }
    EXPECT_EQ(TableHistory::StateOf(*runner.client(0).table()), before);
}

}  // namespace
}  // namespace vex
