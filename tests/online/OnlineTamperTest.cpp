// A client that sends calls its player never made: each guard of the remote calls, shown by a
// fixture client that sends the call as a tampered build would. The tables stay equal, the match
// plays to its end, and what the call asked for does not happen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cards/GameplayManager.h"
#include "cards/TableRules.h"
#include "hosts/headless/OnlineClient.h"
#include "hosts/headless/OnlineMatchRunner.h"
#include "match/GameManager.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "online/TableNetworkOnline.h"

namespace vex {
namespace {

int PlayableIndex(GameplayManager& t, int seat) {
    const auto& ids = t.IdListOf(seat);
    for (size_t j = 0; j < ids.size(); ++j) {
        TableRules::Face f;
        if (TableRules::ParseCardId(ids[j], f.value, f.colour) && TableRules::CanPlay(f, t.TopFace(), t.idColorChoose))
            return static_cast<int>(j);
    }
    return -1;
}

// Client 1 (not the master) tampers at the start of a turn of a seat it does not hold, owned by
// another client than the master, which has a card to play: no seat draws by force then, and its
// owner's players wait long enough (1.5 s, then the tap's wait) that for the next second nothing
// but the forged call could change that hand. The hand must stay as it was that second.
struct ForgedCallAtAnotherSeatsTurn {
    std::function<void(GameplayManager& table, int seat, int index)> send;
    bool sent = false, watched = false;
    int seat = -1, counter = 0;
    size_t hand = 0;
    double sentAt = 0;
    bool handChanged = false;

    OnlineMatchRunner::Report Run(std::uint64_t seed) {
        OnlineMatchRunner::Options o;
        o.seed = seed;
        o.minPause = 1.5f;
        o.maxPause = 2.0f;
        int lastCounter = 0;
        o.afterFrame = [&](OnlineMatchRunner& run) {
            if (!run.started(3) || watched) return;
            OnlineClient& me = run.client(1);
            GameplayManager* t = me.table();
            GameManager* gm = GameManager::Instance;
            if (!t || !gm || gm->statusGame != GameManager::StatusGame::Playing || !t->isStartGame) return;
            net::NetworkClient* net = OnlineSession::CurrentClient();
            if (sent) {
                if (t->IdListOf(seat).size() != hand && t->idTurnPlayer == counter) handChanged = true;
                if (run.now() - sentAt > 1.0) watched = true;
                return;
            }
            const bool turnBegins = t->idTurnPlayer != lastCounter;
            lastCounter = t->idTurnPlayer;
            const int turnSeat = t->SeatToPlay();
            if (!turnBegins || turnSeat == t->idMainPlayer || t->cHandleChooseFirstPlayer) return;
            // The master's own seat: its relay of its own play is no forgery.
            if (run.client(0).Seat() == turnSeat) return;
            me.host().engine().MakeCurrent();
            const int index = PlayableIndex(*t, turnSeat);
            if (index < 0 || !net) return;
            sent = true;
            seat = turnSeat;
            counter = t->idTurnPlayer;
            hand = t->IdListOf(seat).size();
            sentAt = run.now();
            send(*t, seat, index);
        };
        return OnlineMatchRunner::Run(o);
    }
};

TEST(OnlineTamper, TheMasterRelaysAPlayOnlyForTheOwnerOfTheSeat) {
    ForgedCallAtAnotherSeatsTurn f;
    f.send = [](GameplayManager&, int seat, int index) {
        TableNetworkOnline::Instance->CallMasterClient_PlayACard_RPC(seat, index);
    };
    const OnlineMatchRunner::Report r = f.Run(3);
    ASSERT_TRUE(f.watched);
    EXPECT_FALSE(f.handChanged) << "the master relayed a play of seat " << f.seat << " for player 2";
    EXPECT_TRUE(r.ended && r.tablesEqual && r.broken.empty()) << r.BrokenText();
}

TEST(OnlineTamper, ADrawFromAPlayerWhoDoesNotHoldTheTurnIsIgnoredEverywhere) {
    ForgedCallAtAnotherSeatsTurn f;
    f.send = [](GameplayManager&, int, int) { TableNetworkOnline::Instance->ExecuteDrawCard_RPC(); };
    const OnlineMatchRunner::Report r = f.Run(3);
    ASSERT_TRUE(f.watched);
    EXPECT_FALSE(f.handChanged) << "seat " << f.seat << " drew for player 2";
    EXPECT_TRUE(r.ended && r.tablesEqual && r.broken.empty()) << r.BrokenText();
}

// The turn seat's client keeps its drawn card and, before the master's "NextTurn" comes, also
// asks the master to play a card: the keep closed the turn on the master, which relays nothing
// more for it, so the turn passes once, by the keep, on every table.
TEST(OnlineTamper, AKeepClosesTheTurnOnTheMasterSoALaterPlayOfThatTurnIsNotRelayed) {
    bool sent = false, passed = false;
    int seat = -1, counter = 0;
    size_t hand = 0, handWhenPassed = 0;
    OnlineMatchRunner::Options o;
    o.seed = 5;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (sent && !passed) {
            // The master's table, when the tampered turn has passed.
            GameplayManager* m = run.client(0).table();
            if (m->idTurnPlayer != counter) {
                passed = true;
                handWhenPassed = m->IdListOf(seat).size();
            }
        }
        if (sent || !run.started(3)) return;
        for (int i = 1; i < run.clientCount() && !sent; ++i) {
            GameplayManager* t = run.client(i).table();
            if (!t || t->SeatToPlay() != t->idMainPlayer || !t->onceTimeButtonKeepOrPlay) continue;
            const int index = PlayableIndex(*t, t->idMainPlayer);
            if (index < 0) continue;
            sent = true;
            seat = t->idMainPlayer;
            counter = t->idTurnPlayer;
            hand = t->IdListOf(seat).size();
            t->ButtonKeep();  // the player's keep, through the button's own call
            TableNetworkOnline::Instance->CallMasterClient_PlayACard_RPC(seat, index);
        }
    };
    OnlineMatchRunner runner(o);
    const OnlineMatchRunner::Report r = runner.Run();
    ASSERT_TRUE(sent);
    EXPECT_TRUE(r.ended && r.tablesEqual && r.broken.empty()) << r.BrokenText();
    for (int i = 0; i < runner.clientCount(); ++i)
        EXPECT_FALSE(runner.client(i).table()->isNetworkError) << "client " << i;
    ASSERT_TRUE(passed);
    EXPECT_EQ(handWhenPassed, hand) << "a card of seat " << seat << " was played after its keep";
}

}  // namespace
}  // namespace vex
