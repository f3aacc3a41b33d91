#include "scenes/HandCount.h"

#include <algorithm>
#include <string>

#include "cards/GameplayManager.h"

namespace vex {

void HandCount::Update() {
    int n = 0;
    if (GameplayManager* gm = GameplayManager::Instance.get()) {
        // The seat at this position changes only when the table seats the players again: it is
        // looked for again then, not every frame (no two seats share a position).
        const int seats = std::min(gm->maxPlayer, 4);
        if (seat_ < 0 || seat_ >= seats || gm->PosOf(seat_) != screenPosition) {
            seat_ = -1;
            for (int s = seats - 1; s >= 0 && seat_ < 0; --s)
                if (gm->PosOf(s) == screenPosition) seat_ = s;
        }
        if (seat_ >= 0) n = static_cast<int>(gm->CardListOf(seat_).size());
    }
    if (n == shown_) return;
    shown_ = n;
    if (label) label->text = std::to_string(n);
    if (badge) badge->SetActive(n > 0);
}

}  // namespace vex
