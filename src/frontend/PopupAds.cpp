/*
 * Start shows the game whose number is stored, ties the button to it, and stores the number for
 * the next start. The rotation thus lives in preferences and carries on between scene loads.
 */
#include "frontend/PopupAds.h"

#include "frontend/StoreLinks.h"
#include "keys/StoredKeys.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

namespace vex {

void PopupAds::LinkToGooglePlay(int idGame) { StoreLinks::OpenMoreGame(idGame); }

int PopupAds::NextInRotation(int id, int coverCount) {
    int next = id + 1;
    // 17 leads to 19. The wrap is tested after the skip, so with 19 covers 17 leads to 0.
    if (next == kSkipped) ++next;
    return next > coverCount - 1 ? 0 : next;
}

void PopupAds::Start() {
    const int covers = static_cast<int>(listCover.size());
    if (StoredKeys::IsEmpty(Preferences::GetString(StoredKeys::FirstIDGamePopupAds))) {
        if (covers < kFirstFromEnd)
            LogWarning("The cross-promotion popup has " + std::to_string(covers) + " covers; it needs at least " +
                       std::to_string(kFirstFromEnd) + ".");
        // Runs once, as the flag stored next keeps later starts from resetting the rotation.
        Preferences::SetInt(StoredKeys::IDGamePopupAds, covers - kFirstFromEnd);
        Preferences::SetString(StoredKeys::FirstIDGamePopupAds, StoredKeys::kOK);
    }
    const int id = Preferences::GetInt(StoredKeys::IDGamePopupAds);
    if (id >= 0 && id < covers) {
        shown_ = id;
        if (coverImage) coverImage->sprite = listCover[static_cast<size_t>(id)];
        // The id is captured by value, so the button keeps its game after the stored number moves
        // on.
        if (buttonLinkToGooglePlay) buttonLinkToGooglePlay->onClick.AddListener([id] { LinkToGooglePlay(id); });
    } else {
        LogWarning("The cross-promotion popup has no cover for game " + std::to_string(id) + ": it shows none.");
    }
    Preferences::SetInt(StoredKeys::IDGamePopupAds, NextInRotation(id, covers));
}

}  // namespace vex
