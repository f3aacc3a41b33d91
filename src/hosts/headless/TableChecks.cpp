#include "hosts/headless/TableChecks.h"

#include <algorithm>

#include "cards/GameplayManager.h"

namespace vex {

void TableChecks::Fail(const char* name, uint64_t frame, const std::string& detail, std::vector<std::string>& out)
{
    if (std::find(brokenNames_.begin(), brokenNames_.end(), name) != brokenNames_.end()) return;
    brokenNames_.push_back(name);
    std::string text = std::string(name) + ": seed " + std::to_string(seed_) + ", frame " + std::to_string(frame) +
                       ": " + detail;
    broken_.push_back(text);
    out.push_back(std::move(text));
}

std::vector<std::string> TableChecks::Check(const GameplayManager& t, uint64_t frame)
{
    std::vector<std::string> out;
    auto& table = const_cast<GameplayManager&>(t);  // the per-seat accessors are not const

    if (deck_.empty())
        for (const std::string& id : table.listIdAllCard) ++deck_[id];

    // Deck counts.
    for (auto& [id, n] : held_) n = 0;
    auto count = [this](const std::vector<std::string>& ids) {
        for (const std::string& id : ids) ++held_[id];
    };
    count(table.listIdWattingCard);
    count(table.listIdUsedCard);
    // A played card is on the discard list (or, after a refill, the draw pile) from the moment
    // it is played; it leaves its hand lists 0.05 s into its flight. Meanwhile it is counted there.
    for (int s = 0; s < 4; ++s) {
        const auto& ids = table.IdListOf(s);
        const auto& objects = table.CardListOf(s);
        for (size_t i = 0; i < ids.size(); ++i) {
            const Card* c = i < objects.size() ? objects[i].get() : nullptr;
            if (c && (c->cMoveToTable.IsRunning() || c->cFlipCardAndPlayCard.IsRunning())) continue;
            ++held_[ids[i]];
        }
    }
    for (const auto& [id, n] : held_) {
        auto it = deck_.find(id);
        const int inDeck = it == deck_.end() ? 0 : it->second;
        if (n > inDeck) {
            Fail("deck-count", frame,
                 "id " + id + " is held " + std::to_string(n) + " times, the deck holds it " +
                     std::to_string(inDeck) + " times",
                 out);
            break;
        }
    }

    // Card objects against ids.
    const RoutineHandle* seatDeals[4] = {&table.cHandleDealAllCards1, &table.cHandleDealAllCards2,
                                         &table.cHandleDealAllCards3, &table.cHandleDealAllCards4};
    for (int s = 0; s < table.maxPlayer && s < 4; ++s) {
        const auto& ids = table.IdListOf(s);
        const auto& objects = table.CardListOf(s);
        // The ids lead while the deal brings the seat's objects, and while a penalty draw (its
        // ids leave the draw pile at once, the objects follow 0.165 s apart) serves the seat.
        const bool penaltyDraw = (table.cExecutePlus2Card.IsRunning() || table.cExecutePlus4Card.IsRunning()) &&
                                 table.TargetSeat() == s;
        const bool dealing = table.cDealAllCards.IsRunning() || seatDeals[s]->IsRunning() || penaltyDraw;
        const std::string seat = "seat " + std::to_string(s);
        if (objects.size() > ids.size()) {
            Fail("hand-lists", frame,
                 seat + " holds " + std::to_string(objects.size()) + " card objects but " +
                     std::to_string(ids.size()) + " ids",
                 out);
            continue;
        }
        if (objects.size() < ids.size() && !dealing) {
            Fail("hand-lists", frame,
                 seat + " holds " + std::to_string(ids.size()) + " ids but only " + std::to_string(objects.size()) +
                     " card objects outside the deal",
                 out);
            continue;
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            const Card* c = objects[i].get();
            if (!c) {
                Fail("hand-lists", frame, seat + " entry " + std::to_string(i) + " is a destroyed card object", out);
                break;
            }
            if (c->IdText() != ids[i]) {
                Fail("hand-lists", frame,
                     seat + " entry " + std::to_string(i) + " is the object of " + c->IdText() + " but the id " + ids[i],
                     out);
                break;
            }
        }
    }

    if (table.idTurnPlayer <= 0)
        Fail("turn-counter", frame, "the turn counter is " + std::to_string(table.idTurnPlayer), out);
    const int seat = table.SeatToPlay();
    if (seat < 0 || seat >= table.maxPlayer)
        Fail("seat-to-play", frame,
             "the seat to play is " + std::to_string(seat) + " with " + std::to_string(table.maxPlayer) + " seats", out);
    return out;
}

}  // namespace vex
