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

// Every card settles to its parent's size.
void SettleCards(GameObject* parent) {
    if (!parent) return;
    for (GameObject* c : parent->children()) {
        if (!c->GetComponent<Card>()) continue;
        Vector3& s = c->transform().localScale;
        if (Vector3::Distance(s, Vector3::one()) < 0.001f)
            s = Vector3::one();
        else
            s = Toward(s, Vector3::one(), HandFit::kEase);
    }
}

}  // namespace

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
    const float target = Target();
    Vector3& s = transform().localScale;
    const Vector3 to = Vector3::one() * target;
    s = Vector3::Distance(s, to) < 0.001f ? to : Toward(s, to, kEase);
    SettleCards(gameObject());
    SettleCards(canvas.get());
    SettleCards(pile.get());
}

}  // namespace vex
