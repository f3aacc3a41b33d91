#include "scenes/HandFit.h"

#include <algorithm>

#include "cards/Card.h"
#include "cards/GameplayManager.h"
#include "cards/SortListAnimation.h"
#include "platform/Transform.h"
#include "scenes/TableLayout.h"

namespace vex {

namespace {

Vector3 Toward(Vector3 now, Vector3 to, float share) { return now + (to - now) * share; }

}  // namespace

// Every card settles to its parent's size. Most children have settled (the cards kept in the pile
// above all) and are passed over on their scale alone; the others are remembered as cards or as no
// cards (scaled decorations of the canvas), so the component lookup, the costly part a hundred
// times a second, runs once for each.
bool HandFit::SettleCards(GameObject* parent) {
    bool moving = false;
    if (!parent) return moving;
    for (GameObject* c : parent->children()) {
        Vector3& s = c->transform().localScale;
        if (s.x == 1 && s.y == 1 && s.z == 1) continue;
        if (notCards_.count(c->instanceId())) continue;
        // The card component found first is what the lookup finds again while it stays.
        Ref<Card>& card = cards_[c->instanceId()];
        if (!card || card->destroyRequested()) card = c->GetComponent<Card>();
        if (!card) {
            cards_.erase(c->instanceId());
            notCards_.insert(c->instanceId());
            continue;
        }
        if (Vector3::Distance(s, Vector3::one()) < 0.001f) {
            s = Vector3::one();
        } else {
            s = Toward(s, Vector3::one(), HandFit::kEase);
            moving = true;
        }
    }
    return moving;
}

float HandFit::ScaleFor(int n, float o, float width) {
    const int m = std::max(n, kFullRow);
    const float row = SortListAnimation::SpacingFor(m, o) * static_cast<float>(m - 1) + TableLayout::kCardWidth;
    return row > 0 ? width / row : 1;
}

float HandFit::Target() const {
    GameplayManager* gm = GameplayManager::Instance.get();
    const float o = gm && gm->originDistance > 0 ? gm->originDistance : 52;
    return ScaleFor(gameObject()->childCount(), o, width);
}

// The table's spacing is known from its start on: the area starts at its size.
void HandFit::Start() { transform().localScale = Vector3::one() * Target(); }

void HandFit::FixedUpdate() {
    Vector3& s = transform().localScale;
    // The area's target only moves with the row's length; once there, it stays put.
    if (gameObject()->childCount() != targetFor_ || s.x != target_ || s.y != target_ || s.z != target_) {
        targetFor_ = gameObject()->childCount();
        target_ = Target();
        const Vector3 to = Vector3::one() * target_;
        s = Vector3::Distance(s, to) < 0.001f ? to : Toward(s, to, kEase);
    }
    // A card only needs settling after it changed parent: look again while one is still easing or
    // when a row, the canvas or the pile took or lost a child.
    const int counts[3] = {gameObject()->childCount(), canvas ? canvas->childCount() : 0,
                           pile ? pile->childCount() : 0};
    if (!settling_ && std::equal(std::begin(counts), std::end(counts), std::begin(counts_))) return;
    std::copy(std::begin(counts), std::end(counts), std::begin(counts_));
    const bool row = SettleCards(gameObject());
    const bool flying = SettleCards(canvas.get());
    const bool kept = SettleCards(pile.get());
    settling_ = row || flying || kept;
}

}  // namespace vex
