/*
 * Runs the table as a state machine in which the phase decides which moves are taken. ApplyInPlace
 * visits the move with Applier, whose overloads check first, then change the state and report
 * events. A play, a colour or a draw does not finish the turn itself: it queues owed steps, which
 * OwedMove turns back into moves and Settle applies until a phase that waits for a decision, or
 * the end, is reached. PassTurn closes each turn, tests for the end of the match and otherwise
 * opens the next seat's turn. Matching, refill and deal checks come from TableRules, card effects
 * from CardKinds.
 */
#include "rules/Rules.h"

#include <algorithm>
#include <utility>

#include "rules/CardKinds.h"
#include "rules/TableRules.h"

namespace vex::rules {

namespace {

std::string SeatText(int seat) { return "seat " + std::to_string(seat); }

TableEvent Event(TableEvent::Kind kind) {
    TableEvent e;
    e.kind = kind;
    return e;
}

// The event list is optional: with null the state changes the same way and nothing is reported.
void Emit(std::vector<TableEvent>* events, TableEvent e) {
    if (events) events->push_back(e);
}

// Appends at the back because steps are taken from the front, so they run in the order they were
// owed. Entering phase Owed makes the players' moves refused until the steps are worked off.
void Owe(TableState& s, OwedStep step) {
    if (s.owedCount < static_cast<int>(s.owed.size())) s.owed[static_cast<std::size_t>(s.owedCount++)] = step;
    s.phase = Phase::Owed;
}

OwedStep PassTurnStep(int steps) { return {OwedStep::Kind::PassTurn, 0, static_cast<std::int8_t>(steps)}; }

// Drops the front step and moves the rest down, keeping their order. The phase is left alone:
// after a 12 card, the list {PenaltyDraw 2, PassTurn 2} becomes {PassTurn 2} and the table stays
// Owed.
void PopOwed(TableState& s) {
    for (int i = 1; i < s.owedCount; ++i) s.owed[static_cast<std::size_t>(i - 1)] = s.owed[static_cast<std::size_t>(i)];
    if (s.owedCount > 0) --s.owedCount;
}

// With no card on the pile the top is passed as null, which lets any card be played. The chosen
// colour only counts while the top card is wild, so a value left from an earlier wild card does no
// harm under a coloured one.
bool CanPlayOn(const TableState& s, Card card) {
    const TableRules::Face face{card.value, card.colour};
    const TableRules::Face top{s.top.value, s.top.colour};
    return TableRules::CanPlay(face, s.hasTop ? &top : nullptr, s.chosenColour);
}

// The discard list goes back under the draw pile, in play order, unshuffled.
void Refill(TableState& s, std::vector<TableEvent>* events) {
    // The amount has to be read before the list is cleared. The top card lives on in s.top, so
    // matching still works when its id goes back under the pile.
    TableEvent e = Event(TableEvent::Kind::PileRefilled);
    e.amount = static_cast<int>(s.used.size());
    s.pile.insert(s.pile.end(), s.used.begin(), s.used.end());
    s.used.clear();
    Emit(events, e);
}

// One card from the top of the pile to the end of the seat's hand; an empty pile takes the discard
// list back first. False when both are empty.
bool TakeOne(TableState& s, int seat, std::vector<TableEvent>* events) {
    if (TableRules::RefillsBeforeDraw(s.pile.size(), s.used.size())) Refill(s, events);
    if (s.pile.empty()) return false;
    auto& hand = s.hands[static_cast<std::size_t>(seat)];
    hand.push_back(s.pile.front());
    s.pile.erase(s.pile.begin());
    // The event follows any PileRefilled event from the same draw. The index is the hand's new
    // last position: a hand of 7 gets its eighth card at index 7.
    TableEvent e = Event(TableEvent::Kind::CardDrawn);
    e.seat = seat;
    e.index = static_cast<int>(hand.size()) - 1;
    e.card = hand.back();
    Emit(events, e);
    return true;
}

// After a draw: a playable drawn card is offered, else the turn passes.
void AfterDraw(TableState& s, int seat, bool took) {
    const auto& hand = s.hands[static_cast<std::size_t>(seat)];
    // The test of took must come first. When nothing was drawn, the last card is an old one, or
    // the hand may be empty and have no last card to read.
    if (took && CanPlayOn(s, hand.back())) {
        s.phase = Phase::Drawn;
    } else {
        Owe(s, PassTurnStep(1));
    }
}

// Opens the turn of the seat the counter now points at. One playable card is enough to wait for a
// decision; with none, a forced draw is owed. That draw leaves drewByChoice false, so the seat may
// still make its one chosen draw if the forced card turns out playable.
void BeginTurn(TableState& s) {
    s.drewByChoice = false;
    const int seat = s.SeatToPlay();
    for (Card c : s.hands[static_cast<std::size_t>(seat)])
        if (CanPlayOn(s, c)) {
            s.phase = Phase::Turn;
            return;
        }
    Owe(s, {OwedStep::Kind::ForcedDraw, static_cast<std::int8_t>(seat), 1});
}

// What follows once the top card's colour is settled (at once for a coloured card).
void OweEffect(TableState& s, const CardKind& kind) {
    // The reversal is queued before the turn change because PassTurn reads the direction when it
    // runs. An 11 card therefore flips the direction first and then passes by 1 the new way.
    if (kind.reverses) Owe(s, {OwedStep::Kind::Reverse, 0, 1});
    if (kind.penalty > 0)
        Owe(s, {OwedStep::Kind::PenaltyDraw, static_cast<std::int8_t>(s.TargetSeat()),
                static_cast<std::int8_t>(kind.penalty)});
    // Queued last, since the turn change clears the list. A 14 card owes a penalty of 4 and then a
    // pass of 2, which moves the turn past the seat that took the cards.
    Owe(s, PassTurnStep(kind.turnsPassed));
}

std::string NotNow(const TableState& s, const char* what) {
    return std::string(what) + " is not a move of this moment: the table " +
           (s.phase == Phase::Dealing  ? "has not been dealt"
            : s.phase == Phase::Ended  ? "has ended its match"
            : s.phase == Phase::Colour ? "waits for a colour"
            : s.phase == Phase::Kept   ? "waits for the turn change after a kept card"
            : s.phase == Phase::Owed   ? "has steps of its own to take first"
            : s.phase == Phase::Drawn  ? "offers the drawn card"
                                       : "waits for a play or a draw");
}

// Returns an empty text when the seat may act. The range is tested before anything else, and
// callers use the seat as an index into the hands only after this check.
std::string CheckTurnSeat(const TableState& s, int seat) {
    if (seat < 0 || seat >= s.seats) return SeatText(seat) + " is no seat of this table";
    if (seat != s.SeatToPlay())
        return SeatText(seat) + " does not hold the turn (" + SeatText(s.SeatToPlay()) + " does)";
    return {};
}

// One overload for each move type in the variant; std::visit does not compile if one is missing.
// Each returns the refusal, or an empty text once the move is taken, and must place its checks
// before its first change to the state.
struct Applier {
    TableState& s;
    std::vector<TableEvent>* events;

    std::string operator()(const DealMove& m) {
        // A table takes one deal: no move leads back to phase Dealing.
        if (s.phase != Phase::Dealing) return NotNow(s, "a deal");
        // CheckDeal works on id texts, so the cards are written out as text first. All hands are
        // copied, including those of seats not in play, because it counts the whole deck.
        TableRules::Deal deal;
        deal.counter = m.counter;
        for (Card c : m.pile) deal.pile.push_back(c.Text());
        for (int seat = 0; seat < TableState::kMaxSeats; ++seat)
            for (Card c : m.hands[static_cast<std::size_t>(seat)])
                deal.hands[static_cast<std::size_t>(seat)].push_back(c.Text());
        if (m.preset) {
            if (s.seats < 2 || s.seats > TableState::kMaxSeats || m.counter <= 0)
                return "a preset deal needs 2 to 4 seats and a positive turn counter";
        } else if (std::string wrong = TableRules::CheckDeal(deal, s.seats, s.cardsPerHand); !wrong.empty()) {
            return wrong;
        }
        // From here on the deal is accepted. The pile's first element is the next card to be
        // drawn.
        s.counter = m.counter;
        s.pile = m.pile;
        s.hands = m.hands;
        s.used.clear();
        s.hasTop = false;
        s.direction = 1;
        // The first seat acts without a turn change: with no card on the pile, every card may be played.
        s.phase = Phase::Turn;
        s.drewByChoice = false;
        Emit(events, Event(TableEvent::Kind::Dealt));
        return {};
    }

    std::string operator()(const PlayMove& m) {
        if (s.phase != Phase::Turn && s.phase != Phase::Drawn) return NotNow(s, "a play");
        if (std::string wrong = CheckTurnSeat(s, m.seat); !wrong.empty()) return wrong;
        auto& hand = s.hands[static_cast<std::size_t>(m.seat)];
        if (m.index < 0 || m.index >= static_cast<int>(hand.size()))
            return SeatText(m.seat) + " holds no card at hand index " + std::to_string(m.index);
        // TakeOne puts a drawn card at the end of the hand, so the last index is the drawn card.
        // With 8 cards held, only index 7 passes here.
        if (s.phase == Phase::Drawn && m.index + 1 != static_cast<int>(hand.size()))
            return "after a draw only the drawn card may be played";
        const Card card = hand[static_cast<std::size_t>(m.index)];
        if (!CanPlayOn(s, card)) return "the card " + card.Text() + " may not be played on this table";
        // Looked up before the card leaves the hand, so an unknown value is refused with the hand
        // still whole.
        const CardKind* kind = CardKinds::Of(card.value);
        if (!kind) return "the card " + card.Text() + " is no card of the deck";
        hand.erase(hand.begin() + m.index);
        // The card joins the discard list before the refill test below. If this play triggers a
        // refill, the card just played goes back under the pile too, and s.top keeps it as the
        // card to match.
        s.used.push_back(card);
        TableEvent e = Event(TableEvent::Kind::CardPlayed);
        e.seat = m.seat;
        e.index = m.index;
        e.card = card;
        Emit(events, e);
        if (TableRules::RefillsAfterPlay(s.pile.size())) Refill(s, events);
        s.hasTop = true;
        s.top = card;
        s.owedCount = 0;
        // A wild card's effect waits for the colour: phase Colour owes nothing yet, and
        // ChooseColourMove queues the effect. A coloured card queues it at once.
        if (kind->wild) {
            s.phase = Phase::Colour;
        } else {
            OweEffect(s, *kind);
        }
        return {};
    }

    std::string operator()(const DrawMove& m) {
        if (s.phase != Phase::Turn && s.phase != Phase::Drawn) return NotNow(s, "a draw");
        if (std::string wrong = CheckTurnSeat(s, m.seat); !wrong.empty()) return wrong;
        // One chosen draw per turn; BeginTurn clears the flag. Without it a seat in phase Drawn
        // could go on drawing.
        if (s.drewByChoice) return SeatText(m.seat) + " already drew by choice in this turn";
        s.drewByChoice = true;
        // TakeOne runs before AfterDraw's body, so AfterDraw already sees the new card. If pile
        // and discard list are both empty, nothing is drawn and the turn passes by 1.
        AfterDraw(s, m.seat, TakeOne(s, m.seat, events));
        return {};
    }

    std::string operator()(const KeepMove& m) {
        if (s.phase != Phase::Drawn) return NotNow(s, "a keep");
        if (std::string wrong = CheckTurnSeat(s, m.seat); !wrong.empty()) return wrong;
        // Kept is not an owed step, so Settle stops here and the turn stands until a NextTurnMove
        // arrives.
        s.phase = Phase::Kept;
        TableEvent e = Event(TableEvent::Kind::DrawnCardKept);
        e.seat = m.seat;
        Emit(events, e);
        return {};
    }

    std::string operator()(const ChooseColourMove& m) {
        if (s.phase != Phase::Colour) return NotNow(s, "a colour");
        if (std::string wrong = CheckTurnSeat(s, m.seat); !wrong.empty()) return wrong;
        // Accepts 0 to 3. Index 4, the wild cards' own colour, is refused because no coloured card
        // could follow it.
        if (m.colour < 0 || m.colour >= CardKinds::kColours)
            return "colour " + std::to_string(m.colour) + " is not a colour of the deck (0 to 3)";
        // The effect is looked up again from the top card, which PlayMove set when it entered
        // phase Colour. A 13 then owes only a pass of 1, a 14 a penalty of 4 and a pass of 2.
        const CardKind* kind = CardKinds::Of(s.top.value);
        if (!kind) return "the card on top is no card of the deck";
        s.chosenColour = m.colour;
        TableEvent e = Event(TableEvent::Kind::ColourNamed);
        e.seat = m.seat;
        e.amount = m.colour;
        Emit(events, e);
        s.owedCount = 0;
        OweEffect(s, *kind);
        return {};
    }

    // The turn change after a kept card. It calls PassTurn directly instead of owing a step, and
    // can only be by one seat.
    std::string operator()(const NextTurnMove& m) {
        if (s.phase != Phase::Kept) return NotNow(s, "a turn change");
        if (m.steps != 1) return "a kept card passes the turn by one seat, not " + std::to_string(m.steps);
        PassTurn(1);
        return {};
    }

    // ---- the table's own steps: each only when it is the one owed
    bool Owes(OwedStep::Kind kind) const { return s.phase == Phase::Owed && s.owedCount > 0 && s.owed[0].kind == kind; }

    std::string operator()(const PassTurnMove& m) {
        if (!Owes(OwedStep::Kind::PassTurn)) return NotNow(s, "a turn change");
        // The amount must equal the owed one, so a sender cannot shorten or stretch a skip: after
        // a 10 card only a pass of 2 is taken.
        if (m.steps != s.owed[0].amount)
            return "the turn passes by " + std::to_string(s.owed[0].amount) + " seats here, not " +
                   std::to_string(m.steps);
        // Popped before PassTurn, which may queue a forced draw for the next seat. Popping
        // afterwards would remove that new step and leave the table in phase Owed with nothing to
        // take.
        PopOwed(s);
        PassTurn(m.steps);
        return {};
    }

    std::string operator()(const ReverseMove&) {
        if (!Owes(OwedStep::Kind::Reverse)) return NotNow(s, "a change of direction");
        PopOwed(s);
        // Flips between 1 and -1. The phase stays Owed, and the turn change queued behind this
        // step uses the new direction.
        s.direction = -s.direction;
        TableEvent e = Event(TableEvent::Kind::DirectionReversed);
        e.amount = s.direction;
        Emit(events, e);
        return {};
    }

    std::string operator()(const PenaltyDrawMove& m) {
        if (!Owes(OwedStep::Kind::PenaltyDraw)) return NotNow(s, "a penalty draw");
        if (m.seat != s.owed[0].seat || m.count != s.owed[0].amount)
            return SeatText(s.owed[0].seat) + " takes " + std::to_string(s.owed[0].amount) + " cards here";
        PopOwed(s);
        // Stops early when pile and discard list run out, so taken may be below count. Each card
        // reports its own CardDrawn, and PenaltyDrawn closes the group with the real number. The
        // drawn cards are not offered for play, as AfterDraw is not called.
        int taken = 0;
        while (taken < m.count && TakeOne(s, m.seat, events)) ++taken;
        TableEvent e = Event(TableEvent::Kind::PenaltyDrawn);
        e.seat = m.seat;
        e.amount = taken;
        Emit(events, e);
        return {};
    }

    std::string operator()(const ForcedDrawMove& m) {
        if (!Owes(OwedStep::Kind::ForcedDraw)) return NotNow(s, "a forced draw");
        if (m.seat != s.owed[0].seat) return SeatText(s.owed[0].seat) + " draws here";
        PopOwed(s);
        // A playable card leads to phase Drawn, where the seat may play it, keep it or draw by
        // choice; otherwise a pass of 1 is owed.
        AfterDraw(s, m.seat, TakeOne(s, m.seat, events));
        return {};
    }

    // Shared by the owed turn change and the one after a kept card. The end of the match is tested
    // only here, so a last card's effect still runs: if it is a 12, the next seat takes its 2
    // cards before the scores are counted.
    void PassTurn(int steps) {
        s.owedCount = 0;
        s.counter = TableRules::AdvanceCounter(s.counter, s.direction, steps);
        TableEvent e = Event(TableEvent::Kind::TurnPassed);
        // Read after the counter has moved, so the event names the new seat. TurnPassed is
        // reported even when the match ends with this turn change.
        e.seat = s.SeatToPlay();
        e.amount = steps;
        Emit(events, e);
        std::array<std::size_t, TableState::kMaxSeats> sizes{};
        for (int seat = 0; seat < TableState::kMaxSeats; ++seat)
            sizes[static_cast<std::size_t>(seat)] = s.hands[static_cast<std::size_t>(seat)].size();
        if (TableRules::IsMatchOver(sizes, s.seats)) {
            // No move is accepted in phase Ended, so the scores below are final.
            s.phase = Phase::Ended;
            TableEvent end = Event(TableEvent::Kind::MatchEnded);
            for (int seat = 0; seat < s.seats; ++seat) {
                // Adds up what is left in the hand: cards of value 14, 7 and 0 make 21 points. The
                // seat with an empty hand scores 0.
                int points = 0;
                for (Card c : s.hands[static_cast<std::size_t>(seat)])
                    if (const CardKind* kind = CardKinds::Of(c.value)) points += kind->points;
                s.scores[static_cast<std::size_t>(seat)] = points;
            }
            end.scores = s.scores;
            Emit(events, end);
            return;
        }
        BeginTurn(s);
    }
};

}  // namespace

// The seat count is not checked here; the deal refuses anything outside 2 to 4.
TableState Rules::NewTable(int seats, int cardsPerHand) {
    TableState s;
    s.seats = seats;
    s.cardsPerHand = cardsPerHand;
    return s;
}

std::string Rules::ApplyInPlace(TableState& state, const TableMove& move, std::vector<TableEvent>* events) {
    // Every check comes before the first change: a refused move leaves the state as it was.
    std::string refusal = std::visit(Applier{state, events}, move);
    // Counts taken moves, owed steps included, so a single play followed by Settle can raise the
    // revision by several.
    if (refusal.empty()) ++state.revision;
    return refusal;
}

// Works on a copy, so the caller's state is untouched and a refused move gives back a state equal
// to the input.
Rules::Result Rules::Apply(const TableState& state, const TableMove& move) {
    Result r{state, {}, {}};
    r.refusal = ApplyInPlace(r.state, move, &r.events);
    if (!r.ok()) r.state = state;
    return r;
}

// Reads the front step without removing it; the matching overload pops it when the move is
// applied. When nothing is owed, out keeps its old content.
bool Rules::OwedMove(const TableState& s, TableMove& out) {
    if (s.phase != Phase::Owed || s.owedCount == 0) return false;
    const OwedStep& step = s.owed[0];
    switch (step.kind) {
        case OwedStep::Kind::PassTurn: out = PassTurnMove{step.amount}; break;
        case OwedStep::Kind::Reverse: out = ReverseMove{}; break;
        case OwedStep::Kind::PenaltyDraw: out = PenaltyDrawMove{step.seat, step.amount}; break;
        case OwedStep::Kind::ForcedDraw: out = ForcedDrawMove{step.seat}; break;
    }
    return true;
}

// Owed steps go through the same checks and revision count as any other move. One step can lead to
// more: a forced draw of an unplayable card owes a pass, which may owe the next seat a forced
// draw. A refused step would stay at the front, so the loop has to break on it.
void Rules::Settle(TableState& state, std::vector<TableEvent>* events) {
    TableMove step;
    // Each step either ends the owed list or takes one of its entries: a match ends within its deck.
    while (OwedMove(state, step))
        if (!ApplyInPlace(state, step, events).empty()) break;
}

bool Rules::CanPlay(const TableState& state, Card card) { return CanPlayOn(state, card); }

std::vector<Card> Rules::Deck() {
    std::vector<Card> out;
    for (const std::string& id : TableRules::Deck()) {
        Card c;
        if (Card::Parse(id, c)) out.push_back(c);
    }
    return out;
}

// The four hands are written whatever the seat count, an empty one as "h2=|". The pile appears
// only as a count, and phase and owed steps are left out, so equal texts do not prove equal
// states. Order and separators must stay as they are for the comparison to hold.
std::string Rules::Text(const TableState& s) {
    std::string out;
    out.reserve(512);
    auto ids = [&](const char* name, const std::vector<Card>& cards) {
        out += name;
        out += '=';
        for (std::size_t i = 0; i < cards.size(); ++i) {
            if (i) out += ',';
            out += cards[i].Text();
        }
        out += '|';
    };
    static const char* const kHands[] = {"h0", "h1", "h2", "h3"};
    for (int seat = 0; seat < TableState::kMaxSeats; ++seat) ids(kHands[seat], s.hands[static_cast<std::size_t>(seat)]);
    ids("used", s.used);
    out += "top=" + (s.hasTop ? s.top.Text() : std::string("-")) + "|";
    out += "pile=" + std::to_string(s.pile.size()) + "|";
    out += "turn=" + std::to_string(s.counter) + "|";
    out += "dir=" + std::to_string(s.direction) + "|";
    out += "color=" + std::to_string(s.chosenColour) + "|";
    return out;
}

const char* Rules::PhaseName(Phase phase) {
    switch (phase) {
        case Phase::Dealing: return "dealing";
        case Phase::Turn: return "turn";
        case Phase::Drawn: return "drawn";
        case Phase::Colour: return "colour";
        case Phase::Kept: return "kept";
        case Phase::Owed: return "owed";
        case Phase::Ended: return "ended";
    }
    return "?";
}

}  // namespace vex::rules
