#pragma once

#include <vector>

#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Transform.h"
#include "platform/Vector2.h"

namespace vex {

// Lays out the cards of one hand area in a centred row, sliding them into place.
class SortListAnimation : public ComponentOf<SortListAnimation> {
public:
    // The children being laid out (their placement rectangles), in child order.
    std::vector<Ref<GameObject>> list;
    float distance = 34;
    RoutineHandle c1;
    Vector2 startPos;
    std::vector<Vector2> listTargetPos;

    static constexpr float kSeconds = 0.6f;
    static constexpr float kRotationShare = 1.75f;  // the rotation settles this many times faster

    // Spacing of a row of n cards with base spacing o: full up to 6 cards, o / 1.85 from 16 on.
    static float SpacingFor(int n, float o);

    // Re-lays the row (spacing from the table's base spacing and the child count).
    void Execute();
    void StopExecute();
    Routine HandleExecute();
};

}  // namespace vex
