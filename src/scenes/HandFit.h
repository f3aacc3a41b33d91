#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace vex {

class Card;

// Sits on the local hand area and scales it so that the row of a dealt hand spans `width` stage
// units: the row keeps its spacing in the area's own units, only the area grows. A longer hand
// shrinks the area until its row fits again. Cards that enter the area from elsewhere (the deal,
// a swap) and cards that leave it for the table grow or shrink to their new parent's size
// instead of jumping.
class HandFit : public ComponentOf<HandFit> {
public:
    Ref<GameObject> canvas;  // a flying card's parent
    Ref<GameObject> pile;    // the discard pile that keeps the cards
    float width = 1040;      // stage units spanned by a row of kFullRow cards

    static constexpr int kFullRow = 7;
    static constexpr float kEase = 0.12f;  // share of the remaining change taken per fixed step

    // The area scale for n cards in the row with base spacing o.
    static float ScaleFor(int n, float o, float width);

    void Start() override;
    void FixedUpdate() override;

private:
    float Target() const;
    // Eases the cards among the children to scale one; true while one has not arrived yet.
    bool SettleCards(GameObject* parent);

    std::unordered_set<uint32_t> notCards_;          // instance ids of scaled children that are no cards
    std::unordered_map<uint32_t, Ref<Card>> cards_;  // and of those that are, with their card
    int counts_[3] = {0, 0, 0};                      // children of the row, the canvas and the pile last looked at
    bool settling_ = true;
    int targetFor_ = -1;  // the row length target_ was worked out for
    float target_ = 0;
};

}  // namespace vex
