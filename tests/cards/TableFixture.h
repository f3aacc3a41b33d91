#pragma once

// A match table on the headless host: the table layout alone (no match-flow controller), a
// memory preference store, and helpers that act for the local seat only through the scene's
// buttons. Shared by tests/cards and tests/effects.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "cards/GameplayManager.h"
#include "frontend/DatabaseCountry.h"
#include "keys/StoredKeys.h"
#include "hosts/headless/HeadlessHost.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "rules/CardKinds.h"
#include "scenes/TableLayout.h"

namespace vex::test {

struct TableSetup {
    int typeGame = StoredKeys::QuickMatch;
    int maxPlayer = 4;
    uint64_t seed = 1;
    bool isBot = true;
    bool isTestWin = false;
    int width = 1080, height = 1920;
    float devicePixelRatio = 1;
    // Preset draw pile, dealt in blocks: seat 0 takes the first seven ids, seat 1 the next seven...
    std::vector<std::string> pile;
    // Extra scene content, after the table (e.g. a league store).
    std::function<void(Engine&)> extra;
    // Runs before the scene is built (preferences, league keys).
    std::function<void(PreferenceStore&)> prefs;
    // Frame length of the virtual clock.
    // 0.005 s divides every wait of the table, so timings land exactly on frames.
    double frameSeconds = 0.005;
};

class Table {
public:
    explicit Table(TableSetup setup = {}) : setup_(std::move(setup)) {
        HeadlessHost::Options o;
        o.seed = setup_.seed;
        o.width = setup_.width;
        o.height = setup_.height;
        o.devicePixelRatio = setup_.devicePixelRatio;
        o.frameSeconds = setup_.frameSeconds;
        host_ = std::make_unique<HeadlessHost>(o);
        auto& prefs = host_->preferences();
        prefs.SetInt(StoredKeys::TypeGame, setup_.typeGame);
        prefs.SetInt(StoredKeys::MaxPlayer, setup_.maxPlayer);
        if (setup_.prefs) setup_.prefs(prefs);
        host_->engine().RegisterScene("Table", [this](Engine& e) {
            TableLayout::Options opt;
            opt.isBot = setup_.isBot;
            opt.isTestWin = setup_.isTestWin;
            objects_ = TableLayout::Build(e, opt);
            objects_.manager->presetDrawPile = setup_.pile;
            if (setup_.extra) setup_.extra(e);
        });
        host_->LoadScene("Table");
    }

    HeadlessHost& host() { return *host_; }
    GameplayManager& gm() { return *objects_.manager; }
    const TableLayout::Objects& objects() const { return objects_; }
    double now() { return host_->engine().clock().time(); }

    void Run(double gameSeconds) { host_->RunGameSeconds(gameSeconds); }
    bool RunUntil(const std::function<bool()>& cond, double maxGameSeconds = 600) {
        int frames = static_cast<int>(maxGameSeconds / setup_.frameSeconds) + 1;
        return host_->RunUntil(cond, frames);
    }
    // Runs until cond holds and returns the game time at which it first held (-1 if never).
    double TimeWhen(const std::function<bool()>& cond, double maxGameSeconds = 600) {
        return RunUntil(cond, maxGameSeconds) ? now() : -1;
    }

    // The local seat's turn is ready for a tap on a card.
    bool LocalReady() { return gm().SeatToPlay() == gm().idMainPlayer && gm().isReadyClickCard; }

    // Taps the visible strip of a card of the local hand, the way a finger would.
    bool TapCard(Card* card) {
        if (!card || !card->button) return false;
        GameObject* g = card->gameObject();
        Vector2 p = host_->ScreenPointOf(g);
        float left = (TableLayout::kCardWidth / 2 - 12) * host_->engine().stageScale();
        Vector2 at{p.x - left, p.y};
        // The last card of a row is not covered: its centre is as good as any point.
        if (host_->engine().HitTest(at.x, at.y) != card->button.get()) at = p;
        bool takes = host_->engine().HitTest(at.x, at.y) == card->button.get();
        host_->Tap(at.x, at.y);
        return takes;
    }
    // The local cards that are raised as playable.
    std::vector<Card*> Raised() {
        std::vector<Card*> out;
        for (auto& c : gm().listCardPlayer1)
            if (c && c->isCanPlay && c->typeCard != Card::TypeCard::None) out.push_back(c.get());
        return out;
    }
    // Waits for the local turn and taps a raised card; false if none could be played.
    bool PlayLocal(const std::function<bool(Card*)>& prefer = nullptr) {
        if (!RunUntil([&] { return LocalReady() && !Raised().empty(); }, 60)) return false;
        auto raised = Raised();
        Card* pick = raised.front();
        if (prefer)
            for (Card* c : raised)
                if (prefer(c)) {
                    pick = c;
                    break;
                }
        return TapCard(pick);
    }
    bool Press(const std::string& path) { return host_->Press(path); }

    // A table whose random first seat is `seat`: tries seeds from setup.seed on.
    static std::unique_ptr<Table> WithFirstSeat(TableSetup setup, int seat) {
        for (int i = 0; i < 64; ++i, ++setup.seed) {
            auto t = std::make_unique<Table>(setup);
            t->Run(0.4);  // the first seat is drawn once the last deal wave has started
            if (t->gm().SeatToPlay() == seat) return t;
        }
        return nullptr;
    }
    // The table's rules state as the landing of card `id` played by the turn seat leaves it, for
    // tests that start an effect routine on a quiet table as the landing starts it: the turn seat,
    // direction and colour the test set on the table, the card on top, its effect owed (a wild card
    // waits for its colour). The hands and piles stay as they are.
    static void Landed(GameplayManager& gm, const std::string& id) {
        rules::TableState& s = gm.rulesState;
        rules::Card card;
        if (!rules::Card::Parse(id, card)) return;
        const rules::CardKind* kind = rules::CardKinds::Of(card.value);
        s.counter = gm.idTurnPlayer;
        s.direction = gm.directionTurn;
        s.chosenColour = gm.idColorChoose;
        s.hasTop = true;
        s.top = card;
        s.drewByChoice = false;
        s.owedCount = 0;
        ++s.revision;
        if (kind->wild) {
            s.phase = rules::Phase::Colour;
            return;
        }
        using Step = rules::OwedStep;
        auto owe = [&](Step step) { s.owed[static_cast<size_t>(s.owedCount++)] = step; };
        if (kind->reverses) owe({Step::Kind::Reverse, 0, 1});
        if (kind->penalty > 0)
            owe({Step::Kind::PenaltyDraw, static_cast<int8_t>(s.TargetSeat()), static_cast<int8_t>(kind->penalty)});
        owe({Step::Kind::PassTurn, 0, static_cast<int8_t>(kind->turnsPassed)});
        s.phase = rules::Phase::Owed;
    }
    // The rules state owes a turn change by n seats, for tests that end a turn themselves.
    static void OwePass(GameplayManager& gm, int n) {
        rules::TableState& s = gm.rulesState;
        s.owed[0] = {rules::OwedStep::Kind::PassTurn, 0, static_cast<int8_t>(n)};
        s.owedCount = 1;
        s.phase = rules::Phase::Owed;
        ++s.revision;
    }
    // A dealt table whose seats do nothing by themselves (no computer players), 12 game seconds on:
    // tests start the routines themselves.
    static std::unique_ptr<Table> Quiet(int seats, std::vector<std::string> pile = {}) {
        TableSetup s;
        s.maxPlayer = seats;
        s.isBot = false;
        s.pile = std::move(pile);
        auto t = std::make_unique<Table>(s);
        t->Run(12);
        return t;
    }
    // Two seats with these hands (see Pile) and draw pile, `firstSeat` drawn to play first.
    static std::unique_ptr<Table> TwoSeats(std::vector<std::string> seat0, std::vector<std::string> seat1,
                                           std::vector<std::string> rest, int firstSeat) {
        TableSetup s;
        s.maxPlayer = 2;
        s.pile = Pile({std::move(seat0), std::move(seat1)}, std::move(rest));
        return WithFirstSeat(s, firstSeat);
    }
    // Unwrapped table rotation about the screen axis, summed frame by frame.
    struct Spin {
        float last = 0, total = 0;
        void Track(GameplayManager& gm) {
            float z = gm.table->transform().localEulerAngles().z;
            float d = z - last;
            while (d > 180) d -= 360;
            while (d <= -180) d += 360;
            total += d;
            last = z;
        }
    };

    static std::vector<std::string> Repeat(const std::string& id, int n) { return std::vector<std::string>(n, id); }
    // A pile from seat hands (each padded to seven with the filler) followed by the draw pile.
    static std::vector<std::string> Pile(std::vector<std::vector<std::string>> hands, std::vector<std::string> rest,
                                         const std::string& filler = "5_3") {
        std::vector<std::string> out;
        hands.resize(4);
        for (auto& h : hands) {
            h.resize(7, filler);
            out.insert(out.end(), h.begin(), h.end());
        }
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }

private:
    TableSetup setup_;
    std::unique_ptr<HeadlessHost> host_;
    TableLayout::Objects objects_;
};

}  // namespace vex::test
