#include "hosts/headless/TableChecks.h"

#include <algorithm>
#include <cstring>

#include "cards/GameplayManager.h"
#include "hosts/headless/MatchDriver.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/HitTester.h"
#include "rules/TableState.h"

namespace vex {

namespace {
// The seat to play as the rules hold it; before the deal, the table's own counter.
int SeatToPlayOf(const GameplayManager& table) {
    return table.rulesState.phase == rules::Phase::Dealing ? table.SeatToPlay() : table.rulesState.SeatToPlay();
}

// Index 0..74 of a well-formed card id "v_c" (v 0..14, c 0..4), -1 for any other text. The
// checks run every frame, so ids are counted in a small array instead of a map of texts.
inline int Slot(const std::string& id) {
    const char* p = id.data();
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    switch (id.size()) {
        case 3:  // "v_c"
            if (digit(p[0]) && p[1] == '_' && p[2] >= '0' && p[2] <= '4') return (p[0] - '0') * 5 + (p[2] - '0');
            return -1;
        case 4:  // "1v_c"
            if (p[0] == '1' && p[1] >= '0' && p[1] <= '4' && p[2] == '_' && p[3] >= '0' && p[3] <= '4')
                return (10 + p[1] - '0') * 5 + (p[3] - '0');
            return -1;
        default: return -1;
    }
}
}  // namespace

void TableChecks::Fail(const char* name, uint64_t frame, const std::string& detail, std::vector<std::string>& out) {
    if (std::find(brokenNames_.begin(), brokenNames_.end(), name) != brokenNames_.end()) return;
    brokenNames_.push_back(name);
    std::string text =
        std::string(name) + ": seed " + std::to_string(seed_) + ", frame " + std::to_string(frame) + ": " + detail;
    broken_.push_back(text);
    out.push_back(std::move(text));
}

void TableChecks::CountDeck(const rules::TableState& state, uint64_t frame, std::vector<std::string>& out) {
    std::array<int, kSlots> held{};
    const rules::Card* alien = nullptr;
    auto count = [&](const std::vector<rules::Card>& cards) {
        for (const rules::Card& c : cards) {
            if (c.value >= 15 || c.colour >= 5) {
                if (!alien) alien = &c;
                continue;
            }
            ++held[c.value * 5 + c.colour];
        }
    };
    count(state.pile);
    count(state.used);
    for (const auto& hand : state.hands) count(hand);
    if (alien) Fail("deck-count", frame, "\"" + alien->Text() + "\" is no card id", out);
    for (int k = 0; k < kSlots; ++k)
        if (held[k] > deck_[k]) {
            Fail("deck-count", frame,
                 "id " + GameplayManager::MakeCardId(k / 5, k % 5) + " is held " + std::to_string(held[k]) +
                     " times, the deck holds it " + std::to_string(deck_[k]) + " times",
                 out);
            break;
        }
}

bool TableChecks::HandsAsSeen(GameplayManager& table) const {
    if (!handsSeen_.valid || handsSeen_.revision != table.rulesState.revision ||
        handsSeen_.objects != table.engine().objectCount() || handsSeen_.seats != table.maxPlayer)
        return false;
    for (int s = 0; s < table.maxPlayer && s < 4; ++s) {
        const auto& row = table.CardListOf(s);
        const auto& seen = handsSeen_.rows[static_cast<size_t>(s)];
        const size_t n = row.size() * sizeof(row[0]);
        if (seen.size() != n || (n && std::memcmp(seen.data(), row.data(), n) != 0)) return false;
    }
    return true;
}

void TableChecks::CheckHands(GameplayManager& table, uint64_t frame, std::vector<std::string>& out) {
    // The same state, the same card objects in the same rows and no object made or destroyed since
    // a check that found every row matching its hand: nothing to look at again.
    if (HandsAsSeen(table)) return;
    handsSeen_.valid = false;
    bool allMatch = true;
    const rules::TableState& state = table.rulesState;
    const RoutineHandle* seatDeals[4] = {&table.cHandleDealAllCards1, &table.cHandleDealAllCards2,
                                         &table.cHandleDealAllCards3, &table.cHandleDealAllCards4};
    for (int s = 0; s < table.maxPlayer && s < 4; ++s) {
        const auto& hand = state.hands[static_cast<size_t>(s)];
        const auto& objects = table.CardListOf(s);
        auto seat = [s] { return "seat " + std::to_string(s); };
        // Most frames every object matches its card: that is found without asking any routine.
        if (objects.size() == hand.size()) {
            size_t i = 0;
            for (; i < objects.size(); ++i) {
                const Card* c = objects[i].get();
                if (!c || c->id1 != hand[i].value || c->id2 != hand[i].colour) break;
            }
            if (i == objects.size()) continue;
        }
        allMatch = false;
        // A played card has left the seat's hand in the state the moment it was played; its object
        // stays in the row until its flight to the pile begins.
        size_t held = 0;
        bool broke = false;
        for (size_t i = 0; i < objects.size() && !broke; ++i) {
            const Card* c = objects[i].get();
            if (!c) {
                Fail("hand-lists", frame, seat() + " entry " + std::to_string(i) + " is a destroyed card object", out);
                broke = true;
            } else if (c->cMoveToTable.IsRunning() || c->cFlipCardAndPlayCard.IsRunning()) {
                continue;
            } else if (held >= hand.size()) {
                Fail("hand-lists", frame,
                     seat() + " holds more card objects in its row than the " + std::to_string(hand.size()) +
                         " cards of its hand",
                     out);
                broke = true;
            } else if (c->id1 != hand[held].value || c->id2 != hand[held].colour) {
                Fail("hand-lists", frame,
                     seat() + " entry " + std::to_string(i) + " is the object of " + c->IdText() + " but the card " +
                         hand[held].Text(),
                     out);
                broke = true;
            } else {
                ++held;
            }
        }
        if (broke || held >= hand.size()) continue;
        // The hand leads while the deal brings the seat's objects, and while a penalty draw (its
        // cards leave the draw pile at once, the objects follow 0.165 s apart) serves the seat.
        const bool penaltyDraw =
            (table.cExecutePlus2Card.IsRunning() || table.cExecutePlus4Card.IsRunning()) && table.TargetSeat() == s;
        const bool dealing = table.cDealAllCards.IsRunning() || seatDeals[s]->IsRunning() || penaltyDraw;
        if (!dealing)
            Fail("hand-lists", frame,
                 seat() + " holds " + std::to_string(hand.size()) + " cards but only " + std::to_string(held) +
                     " card objects in its row outside the deal",
                 out);
    }
    if (!allMatch) return;
    handsSeen_.valid = true;
    handsSeen_.revision = state.revision;
    handsSeen_.objects = table.engine().objectCount();
    handsSeen_.seats = table.maxPlayer;
    for (int s = 0; s < table.maxPlayer && s < 4; ++s) {
        const auto& row = table.CardListOf(s);
        const auto* raw = reinterpret_cast<const unsigned char*>(row.data());
        handsSeen_.rows[static_cast<size_t>(s)].assign(raw, raw + row.size() * sizeof(row[0]));
    }
}

std::vector<std::string> TableChecks::Check(const GameplayManager& t, uint64_t frame) {
    std::vector<std::string> out;
    auto& table = const_cast<GameplayManager&>(t);  // the per-seat accessors are not const
    const rules::TableState& state = table.rulesState;

    if (!deckKnown_) {
        deckKnown_ = true;
        for (const std::string& id : table.listIdAllCard)
            if (int k = Slot(id); k >= 0) ++deck_[k];
    }

    // Before the deal the rules hold nothing to check the table against.
    if (state.phase != rules::Phase::Dealing) {
        // This runs every frame of every simulated match: the deck is counted again only once the
        // state has changed.
        if (!counted_ || state.revision != countedRevision_) {
            counted_ = true;
            countedRevision_ = state.revision;
            CountDeck(state, frame, out);
        }
        CheckHands(table, frame, out);
        if (state.counter <= 0)
            Fail("turn-counter", frame, "the turn counter is " + std::to_string(state.counter), out);
        const int seat = state.SeatToPlay();
        if (seat < 0 || seat >= table.maxPlayer || seat >= state.seats)
            Fail("seat-to-play", frame,
                 "the seat to play is " + std::to_string(seat) + " with " + std::to_string(table.maxPlayer) + " seats",
                 out);
    }
    CheckOffer(table, frame, out);
    CheckReadyHand(table, frame, out);
    return out;
}

void TableChecks::CheckOffer(const GameplayManager& table, uint64_t frame, std::vector<std::string>& out) {
    const GameObject* panel = table.keepOrPlayUI;
    const bool shown = panel && panel->activeInHierarchy();
    const CanvasGroup* group = shown ? panel->GetComponent<CanvasGroup>() : nullptr;
    const float alpha = shown ? (group ? group->alpha : 1.0f) : 0.0f;
    const double now = table.engine().clock().time();
    const int seat = SeatToPlayOf(table);
    const bool localTurn = seat == table.idMainPlayer;
    if (!localTurn && shown) {
        auto where = [&] {
            return " while seat " + std::to_string(seat) + " is to play (the local seat is " +
                   std::to_string(table.idMainPlayer) + ")";
        };
        // A fade-out leaves the first fixed step unchanged and may be begun again: a short
        // steady spell is no offer, a longer one or any rise is.
        if (alpha > offerAlpha_)
            Fail("keep-or-play", frame,
                 "the keep-or-play panel fades in (opacity " + std::to_string(offerAlpha_) + " to " +
                     std::to_string(alpha) + ")" + where(),
                 out);
        else if (alpha > 0 && alpha >= offerAlpha_ && now - offerSteadySince_ >= 0.1)
            Fail("keep-or-play", frame, "the keep-or-play panel stays at opacity " + std::to_string(alpha) + where(),
                 out);
    }
    if (localTurn || !shown || alpha < offerAlpha_) offerSteadySince_ = now;
    offerAlpha_ = alpha;
}

void TableChecks::CheckReadyHand(GameplayManager& table, uint64_t frame, std::vector<std::string>& out) {
    const int seat = table.idMainPlayer;
    if (seat < 0 || seat > 3 || SeatToPlayOf(table) != seat || !table.isReadyClickCard) return;
    const GameObject* area = table.HandAreaOf(seat);
    const auto& list = table.CardListOf(seat);
    const auto& ids = table.IdListOf(seat);
    // Cards still to be turned over: the hand's flip after the deal or a penalty draw, and the
    // drawn cards until the delayed flip of the last draw begins.
    const bool handFlip = table.cFlipCardForMainPlayer.IsRunning();
    const bool drawnFlip = table.cFlipCardForDraw.IsRunning();
    auto entry = [&](size_t i) {
        return "seat " + std::to_string(seat) + " entry " + std::to_string(i) + " (" +
               (i < ids.size() ? ids[i] : std::string("no id")) + ")";
    };
    // Only a change of the hand's cards or of what may cover them can change which can be tapped.
    // Their local placement says it (their parents do not move but for the hand area, listed too).
    handNow_.clear();
    auto place = [this](const GameObject* g) {
        const Transform& t = g->transform();
        const Quaternion& q = t.localRotation;
        handNow_.insert(handNow_.end(), {t.localPosition.x, t.localPosition.y, t.localPosition.z, q.x, q.y, q.z, q.w,
                                         t.localScale.x, t.localScale.y, t.localScale.z});
    };
    handNow_.push_back(static_cast<float>(table.engine().objectCount()));
    if (area) place(area);
    for (const GameObject* over : {table.keepOrPlayUI.get(), table.chooseColorUI.get(), table.effectCardUI.get(),
                                   table.listBlockUI.get(), table.directionDrawUI.get(), table.endGameUI.get()}) {
        if (!over || !over->activeInHierarchy()) {
            handNow_.push_back(0);
            continue;
        }
        place(over);
    }
    for (const auto& ref : list) {
        const Card* c = ref.get();
        if (!c) continue;
        handNow_.push_back(c->isCanPlay ? 1.0f : 0.0f);
        handNow_.push_back(c->button && c->button->interactable ? 1.0f : 0.0f);
        handNow_.push_back(static_cast<float>(c->gameObject()->parent() ? c->gameObject()->parent()->instanceId() : 0));
        place(c->gameObject());
        // A card turning over moves its face child, not itself.
        for (const GameObject* face : c->gameObject()->children()) place(face);
    }
    const bool probe = handNow_ != probedHand_;
    if (probe) probedHand_.swap(handNow_);
    HitTester hits;  // one walk of the scene for every playable card of this frame
    bool gathered = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const Card* c = list[i].get();
        if (!c || c->cFlipCard.IsRunning() || c->cMoveToTable.IsRunning()) continue;
        if (c->typeCard == Card::TypeCard::None) {
            if (!handFlip && !drawnFlip)
                Fail("ready-hand", frame, entry(i) + " is face down while the turn is ready", out);
            continue;
        }
        const GameObject* g = c->gameObject();
        if (!g->activeInHierarchy() || g->parent() != area) {
            Fail("ready-hand", frame,
                 entry(i) + " is not in its row while the turn is ready (" +
                     (g->activeInHierarchy() ? "its parent is " + (g->parent() ? g->parent()->path() : "none")
                                             : "hidden") +
                     ")",
                 out);
            continue;
        }
        if (!c->isCanPlay) continue;
        const Button* button = c->button.get();
        Vector2 screen;
        if (!button || !button->interactable || !button->isActiveAndEnabled()) {
            Fail("playable-tap", frame, entry(i) + " counts as playable but its button takes no press", out);
            continue;
        }
        if (!probe) continue;
        if (!gathered) {
            hits.Gather(table.engine().roots());
            gathered = true;
        }
        if (!MatchDriver::VisiblePoint(table.engine(), g, screen, &hits))
            Fail("playable-tap", frame, entry(i) + " counts as playable but is covered everywhere", out);
    }
}

}  // namespace vex
