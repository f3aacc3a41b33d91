/*
 * Redirects a tap on a narrow strip of a hand to the nearest card that can be played. Aim turns
 * each active, unused card into a screen box, sorts the boxes left to right, returns null if the
 * tapped card shows enough of itself, and otherwise picks the closest candidate within reach.
 * Covers uses the same box for one card but ignores overlap. Nothing is kept between calls.
 */
#include "cards/HandTapAim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cards/Card.h"
#include "platform/Engine.h"
#include "platform/Transform.h"

namespace vex {

namespace {

struct Drawn {
    Card* card;
    float x0, y0, x1, y1;  // the card's box on the screen (device pixels)
};

// Takes the extremes of all four corners, so a turned card gets the upright box around it. The
// stage point moves from a centred origin with y up to a top-left origin with y down.
Drawn BoxOf(Engine& e, Card* c) {
    const Transform& t = c->gameObject()->transform();
    const Matrix4x4 m = t.localToWorldMatrix();
    const Vector2 half = t.sizeDelta * 0.5f;
    Drawn d{c, std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
            std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (float u : {-half.x, half.x})
        for (float v : {-half.y, half.y}) {
            const Vector3 w = m.MultiplyPoint({u, v, 0});
            const Vector2 s = e.StageToScreen({w.x + Engine::kStageWidth / 2, Engine::kStageHeight / 2 - w.y});
            d.x0 = std::min(d.x0, s.x);
            d.x1 = std::max(d.x1, s.x);
            d.y0 = std::min(d.y0, s.y);
            d.y1 = std::max(d.y1, s.y);
        }
    return d;
}

// Zero inside the box or on its edge; a point 3 left of it and 4 above is 5 away.
float DistanceTo(Vector2 p, float x0, float y0, float x1, float y1) {
    const float dx = std::max({x0 - p.x, 0.0f, p.x - x1});
    const float dy = std::max({y0 - p.y, 0.0f, p.y - y1});
    return std::hypot(dx, dy);
}

}  // namespace

Card* HandTapAim::Aim(Engine& engine, const std::vector<Card*>& hand, Card* tapped, Vector2 point, float reach) {
    std::vector<Drawn> row;
    for (Card* c : hand)
        if (c && c->gameObject()->activeInHierarchy() && !c->isUsed) row.push_back(BoxOf(engine, c));
    // Left to right, a card lies under the one after it: what shows of it is its strip up to
    // that card's left edge, and above that card's top (raised, it stands out of the row).
    std::sort(row.begin(), row.end(), [](const Drawn& a, const Drawn& b) { return a.x0 < b.x0; });
    for (size_t i = 0; i < row.size(); ++i) {
        // With cards 60 wide starting at 0 and 20, the first shows 20: under a reach of 34 the
        // search goes on, while the last card shows 60 and keeps its tap.
        const float shown = (i + 1 < row.size() ? std::min(row[i + 1].x0, row[i].x1) : row[i].x1) - row[i].x0;
        if (row[i].card == tapped && shown >= reach) return nullptr;
    }
    Card* best = nullptr;
    float bestDistance = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        const Drawn& d = row[i];
        Card* c = d.card;
        if (!c->isCanPlay || c->typeCard == Card::TypeCard::None || c->cMoveToTable || c->cClick) continue;
        float distance = DistanceTo(point, d.x0, d.y0, i + 1 < row.size() ? std::max(d.x0, row[i + 1].x0) : d.x1, d.y1);
        // Screen y grows downwards, so a larger top on the neighbour means this card stands out
        // above it, across its full width.
        if (i + 1 < row.size() && row[i + 1].y0 > d.y0)
            distance = std::min(distance, DistanceTo(point, d.x0, d.y0, d.x1, row[i + 1].y0));
        if (distance <= reach && (!best || distance < bestDistance)) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace vex

namespace vex {

bool HandTapAim::Covers(Engine& engine, Card* card, Vector2 point) {
    if (!card) return false;
    const Drawn d = BoxOf(engine, card);
    return DistanceTo(point, d.x0, d.y0, d.x1, d.y1) == 0;
}

}  // namespace vex
