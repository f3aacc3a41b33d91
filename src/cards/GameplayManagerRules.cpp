// The table's side of src/rules: the moves it takes, applied to its rules state as it takes them.
#include "cards/GameplayManager.h"
#include "platform/Log.h"
#include "rules/Rules.h"

namespace vex {

namespace {

// Stops at the first text that is no card and leaves the cards read before it in out, so out is
// complete only when the result is true.
bool ToCards(const std::vector<std::string>& ids, std::vector<rules::Card>& out) {
    out.clear();
    for (const std::string& id : ids) {
        rules::Card c;
        if (!rules::Card::Parse(id, c)) return false;
        out.push_back(c);
    }
    return true;
}

}  // namespace

// Changes rulesState in place, then replays the resulting events onto the lists the table shows,
// so both sides move together. A refused move is logged and returns before anything is shown. The
// caller can pass a list to learn what happened, as PenaltyDraw does to find the cards drawn.
bool GameplayManager::Take(const rules::TableMove& move, std::vector<rules::TableEvent>* events) {
    std::vector<rules::TableEvent> local;
    std::vector<rules::TableEvent>& out = events ? *events : local;
    // The caller's list may already hold events. Showing starts at this index, so with three
    // entries there beforehand the first one shown is events[3] and none is applied to the lists
    // twice.
    const std::size_t first = out.size();
    if (std::string refused = rules::Rules::ApplyInPlace(rulesState, move, &out); !refused.empty()) {
        LogError("GameplayManager: the rules refuse the table's " + rules::Describe(move) + ": " + refused);
        return false;
    }
    ShowEvents(out, first);
    return true;
}

// Runs once the rules state has already changed. The Dealt and TurnPassed cases therefore copy the
// state as it stands after the whole move, while the other cases apply just what their event
// carries.
void GameplayManager::ShowEvents(const std::vector<rules::TableEvent>& events, std::size_t first) {
    using Kind = rules::TableEvent::Kind;
    for (std::size_t i = first; i < events.size(); ++i) switch (const rules::TableEvent& e = events[i]; e.kind) {
            // The table shows the deal as the rules took it.
            case Kind::Dealt: {
                auto texts = [](const std::vector<rules::Card>& cards) {
                    std::vector<std::string> out;
                    out.reserve(cards.size());
                    for (rules::Card c : cards) out.push_back(c.Text());
                    return out;
                };
                listIdWattingCard = texts(rulesState.pile);
                listIdUsedCard = texts(rulesState.used);
                for (int seat = 0; seat < 4; ++seat)
                    IdListOf(seat) = texts(rulesState.hands[static_cast<size_t>(seat)]);
                idTurnPlayer = rulesState.counter;
                directionTurn = rulesState.direction;
                break;
            }
            // The meaning of amount depends on the kind: here a colour index, in the next case the
            // new direction.
            case Kind::ColourNamed: idColorChoose = e.amount; break;
            case Kind::DirectionReversed: directionTurn = e.amount; break;
            case Kind::TurnPassed: idTurnPlayer = rulesState.counter; break;
            // The played id joins the discard list at once; it leaves its hand list with its object.
            case Kind::CardPlayed: listIdUsedCard.push_back(e.card.Text()); break;
            case Kind::CardDrawn:
                IdListOf(e.seat).push_back(e.card.Text());
                // The front of the list is the next card to draw. The guard matters because
                // erasing from an empty vector is undefined.
                if (!listIdWattingCard.empty()) listIdWattingCard.erase(listIdWattingCard.begin());
                break;
            // A short draw pile takes back the whole discard list, in play order.
            case Kind::PileRefilled:
                // Cards still waiting stay in front of the returned ones: a pile of A with
                // discards B, C becomes A, B, C, and the discard list ends empty.
                listIdWattingCard.insert(listIdWattingCard.end(), listIdUsedCard.begin(), listIdUsedCard.end());
                listIdUsedCard.clear();
                break;
            default: break;
        }
}

// Completes what CardPlayed leaves open: that event adds the id to the discard list, and this
// takes it out of the hand. Later cards move down one index, so an index read before the call may
// no longer fit. An index outside the hand changes nothing.
void GameplayManager::ShowCardLeftHand(int seat, int index) {
    auto& ids = IdListOf(seat);
    if (index >= 0 && index < static_cast<int>(ids.size())) ids.erase(ids.begin() + index);
}

// The deal is tried on a separate state, so a refusal leaves the current table as it was and hands
// the reason to the caller if asked for.
bool GameplayManager::TakeDeal(const rules::DealMove& deal, std::string* refusal) {
    // A new deal (a new master's, online) replaces the table, and is a change like any move: readers
    // keyed on the revision must see it.
    rules::TableState next = rules::Rules::NewTable(maxPlayer, numberOfCardStartGame);
    next.revision = rulesState.revision + 1;
    std::vector<rules::TableEvent> events;
    if (std::string refused = rules::Rules::ApplyInPlace(next, deal, &events); !refused.empty()) {
        LogError("GameplayManager: the deal is refused: " + refused);
        if (refusal) *refusal = refused;
        return false;
    }
    // Must come before ShowEvents, whose Dealt case reads the hands and piles from rulesState and
    // not from the event.
    rulesState = std::move(next);
    ShowEvents(events);
    return true;
}

// Brings the rules to the next turn from whatever phase they are in. The phase is read again after
// the keep, so a hand that was still in Drawn can be kept and passed on in one call.
void GameplayManager::TakeTurnChange(int numberOfTurn) {
    // Online, a keep reaches only the master client; the master's turn change follows it everywhere.
    if (rulesState.phase == rules::Phase::Drawn) Take(rules::KeepMove{rulesState.SeatToPlay()});
    if (rulesState.phase == rules::Phase::Kept)
        Take(rules::NextTurnMove{numberOfTurn});
    else
        Take(rules::PassTurnMove{numberOfTurn});
    if (rulesState.phase == rules::Phase::Dealing) return;
    // The texts are built only when this comparison fails. A difference is logged and neither side
    // is corrected.
    if (TableMatchesRules()) return;
    const std::string rulesText = rules::Rules::Text(rulesState), tableText = TableText();
    if (rulesText != tableText)
        LogError("GameplayManager: the turn begins on a table the rules do not hold: table " + tableText + " rules " +
                 rulesText);
}

// Tries the move without changing rulesState. An empty string means no objection, which is also
// the answer while the phase is Dealing.
std::string GameplayManager::RulesRefuse(const rules::TableMove& move) const {
    if (rulesState.phase == rules::Phase::Dealing) return {};
    return rules::Rules::Apply(rulesState, move).refusal;
}

bool GameplayManager::TableMatchesRules() const {
    // Everything the rules' text shows: the hands, the discard list, the top card, the pile's
    // size, the counter, the direction and the colour.
    const rules::TableState& r = rulesState;
    if (idTurnPlayer != r.counter || directionTurn != r.direction || idColorChoose != r.chosenColour ||
        listIdWattingCard.size() != r.pile.size())
        return false;
    const Card* top = curCard.get();
    if ((top != nullptr) != r.hasTop) return false;
    if (top &&
        (static_cast<std::uint8_t>(top->id1) != r.top.value || static_cast<std::uint8_t>(top->id2) != r.top.colour))
        return false;
    // Order counts: two lists with the same cards in a different order do not match.
    auto same = [](const std::vector<std::string>& ids, const std::vector<rules::Card>& cards) {
        if (ids.size() != cards.size()) return false;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            rules::Card c;
            if (!rules::Card::Parse(ids[i], c) || !(c == cards[i])) return false;
        }
        return true;
    };
    const std::vector<std::string>* hands[4] = {&listIdCardPlayer1, &listIdCardPlayer2, &listIdCardPlayer3,
                                                &listIdCardPlayer4};
    for (int seat = 0; seat < 4; ++seat)
        if (!same(*hands[seat], r.hands[static_cast<size_t>(seat)])) return false;
    if (!same(listIdUsedCard, r.used)) return false;
    // The pile is held to its size, checked above, and to readable ids. Its order and contents are
    // not compared, so a pile in another order still matches.
    for (const std::string& id : listIdWattingCard) {
        rules::Card c;
        if (!rules::Card::Parse(id, c)) return false;
    }
    return true;
}

// Puts the table's own lists into a fresh rules state and prints it with the same function as the
// real one, so the two texts can be compared directly.
std::string GameplayManager::TableText() const {
    rules::TableState s = rules::Rules::NewTable(maxPlayer, numberOfCardStartGame);
    const std::vector<std::string>* hands[4] = {&listIdCardPlayer1, &listIdCardPlayer2, &listIdCardPlayer3,
                                                &listIdCardPlayer4};
    // The first unreadable list ends the conversion, and the message at the end is returned in
    // place of a half-filled state.
    bool ok = ToCards(listIdWattingCard, s.pile) && ToCards(listIdUsedCard, s.used);
    for (int seat = 0; ok && seat < 4; ++seat) ok = ToCards(*hands[seat], s.hands[static_cast<size_t>(seat)]);
    if (const Card* top = curCard.get()) {
        s.hasTop = true;
        s.top.value = static_cast<std::uint8_t>(top->id1);
        s.top.colour = static_cast<std::uint8_t>(top->id2);
    }
    s.counter = idTurnPlayer;
    s.direction = directionTurn;
    s.chosenColour = idColorChoose;
    return ok ? rules::Rules::Text(s) : std::string("a hand or pile holds a text that is no card");
}

}  // namespace vex
