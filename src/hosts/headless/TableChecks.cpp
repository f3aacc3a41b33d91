#include "hosts/headless/TableChecks.h"

#include <algorithm>
#include <cstring>

#include "cards/GameplayManager.h"
#include "hosts/headless/MatchDriver.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/HitTester.h"

namespace vex {

namespace {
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

const TableChecks::ListCache& TableChecks::Refresh(ListCache& cache, const std::vector<std::string>& ids) {
    const size_t n = ids.size() * sizeof(std::string);
    const auto* raw = reinterpret_cast<const unsigned char*>(ids.data());
    if (cache.valid && cache.bytes.size() == n && (n == 0 || std::memcmp(cache.bytes.data(), raw, n) == 0))
        return cache;
    cache.bytes.assign(raw, raw + n);
    for (int k : cache.slots)
        if (k >= 0 && --held_[k] == deck_[k]) --overSlots_;
    cache.slots.resize(ids.size());
    cache.malformed = -1;
    for (size_t i = 0; i < ids.size(); ++i) {
        const int k = Slot(ids[i]);
        cache.slots[i] = k;
        if (k >= 0) {
            if (++held_[k] == deck_[k] + 1) ++overSlots_;
        } else if (cache.malformed < 0)
            cache.malformed = static_cast<int>(i);
    }
    // Only short ids (kept inside the string object) make the byte comparison exact; any other
    // text is no card id anyway and is reported, and the list is read afresh next time.
    cache.valid = cache.malformed < 0;
    return cache;
}

std::vector<std::string> TableChecks::Check(const GameplayManager& t, uint64_t frame) {
    std::vector<std::string> out;
    auto& table = const_cast<GameplayManager&>(t);  // the per-seat accessors are not const

    if (!deckKnown_) {
        deckKnown_ = true;
        for (const std::string& id : table.listIdAllCard)
            if (int k = Slot(id); k >= 0) ++deck_[k];
    }

    // Deck counts. This runs every frame of every simulated match, so the counts are kept per
    // list and re-read only for the lists that changed, and the motions of the hand cards are
    // looked at only when a count is too high.
    const std::string* malformed = nullptr;
    auto count = [&](ListCache& cache, const std::vector<std::string>& ids) {
        const ListCache& c = Refresh(cache, ids);
        if (!malformed && c.malformed >= 0) malformed = &ids[c.malformed];
    };
    count(pile_, table.listIdWattingCard);
    count(used_, table.listIdUsedCard);
    for (int s = 0; s < 4; ++s) count(hands_[s], table.IdListOf(s));
    if (malformed) Fail("deck-count", frame, "\"" + *malformed + "\" is no card id", out);
    if (overSlots_ > 0) {
        std::array<int, kSlots> heldNow = held_;
        // A played card is on the discard list (or, after a refill, the draw pile) from the moment
        // it is played and leaves its hand lists 0.05 s into its flight: count it there only.
        for (int s = 0; s < 4; ++s) {
            const auto& ids = table.IdListOf(s);
            const auto& objects = table.CardListOf(s);
            for (size_t i = 0; i < ids.size() && i < objects.size(); ++i) {
                const Card* c = objects[i].get();
                if (c && (c->cMoveToTable.IsRunning() || c->cFlipCardAndPlayCard.IsRunning()))
                    if (int k = Slot(ids[i]); k >= 0) --heldNow[k];
            }
        }
        for (int k = 0; k < kSlots; ++k)
            if (heldNow[k] > deck_[k]) {
                Fail("deck-count", frame,
                     "id " + GameplayManager::MakeCardId(k / 5, k % 5) + " is held " + std::to_string(heldNow[k]) +
                         " times, the deck holds it " + std::to_string(deck_[k]) + " times",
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
        auto seat = [s] { return "seat " + std::to_string(s); };
        if (objects.size() > ids.size()) {
            Fail("hand-lists", frame,
                 seat() + " holds " + std::to_string(objects.size()) + " card objects but " +
                     std::to_string(ids.size()) + " ids",
                 out);
            continue;
        }
        if (objects.size() < ids.size()) {
            // The ids lead while the deal brings the seat's objects, and while a penalty draw (its
            // ids leave the draw pile at once, the objects follow 0.165 s apart) serves the seat.
            const bool penaltyDraw =
                (table.cExecutePlus2Card.IsRunning() || table.cExecutePlus4Card.IsRunning()) && table.TargetSeat() == s;
            const bool dealing = table.cDealAllCards.IsRunning() || seatDeals[s]->IsRunning() || penaltyDraw;
            if (!dealing) {
                Fail("hand-lists", frame,
                     seat() + " holds " + std::to_string(ids.size()) + " ids but only " +
                         std::to_string(objects.size()) + " card objects outside the deal",
                     out);
                continue;
            }
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            const Card* c = objects[i].get();
            if (!c) {
                Fail("hand-lists", frame, seat() + " entry " + std::to_string(i) + " is a destroyed card object", out);
                break;
            }
            if (hands_[s].slots[i] != c->id1 * 5 + c->id2) {
                Fail("hand-lists", frame,
                     seat() + " entry " + std::to_string(i) + " is the object of " + c->IdText() + " but the id " +
                         ids[i],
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
             "the seat to play is " + std::to_string(seat) + " with " + std::to_string(table.maxPlayer) + " seats",
             out);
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
    const int seat = table.SeatToPlay();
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
    if (seat < 0 || seat > 3 || table.SeatToPlay() != seat || !table.isReadyClickCard) return;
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
