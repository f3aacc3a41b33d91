#include "scenes/HandCount.h"

#include <string>

#include "cards/GameplayManager.h"

namespace vex {

void HandCount::Update() {
    int n = 0;
    if (GameplayManager* gm = GameplayManager::Instance.get())
        for (int s = 0; s < gm->maxPlayer && s < 4; ++s)
            if (gm->PosOf(s) == screenPosition) n = static_cast<int>(gm->CardListOf(s).size());
    if (n == shown_) return;
    shown_ = n;
    if (label) label->text = std::to_string(n);
    if (badge) badge->SetActive(n > 0);
}

}  // namespace vex
