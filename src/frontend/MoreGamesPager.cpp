/*
 * Maps a page number and an entry position to a game number and shows the matching covers. The
 * arrows change page and then call Show, which does all the drawing.
 */
#include "frontend/MoreGamesPager.h"

#include "audio/SoundManager.h"
#include "platform/Image.h"

namespace vex {

int MoreGamesPager::PageCount() const {
    const int per = static_cast<int>(entries.size());
    // Rounds up: 72 games on 8 entries make 9 pages, 73 make 10. It is at least 1, so wrapping
    // backwards always lands on a valid page.
    return per > 0 && gameCount > 0 ? (gameCount + per - 1) / per : 1;
}

int MoreGamesPager::GameAt(int entry) const {
    // On page 2 with 8 entries, entry 3 shows game 19.
    const int game = page * static_cast<int>(entries.size()) + entry;
    return entry >= 0 && entry < static_cast<int>(entries.size()) && game < gameCount ? game : -1;
}

void MoreGamesPager::ButtonNextPage() {
    page = page + 1 > PageCount() - 1 ? 0 : page + 1;
    Show();
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

void MoreGamesPager::ButtonPreviousPage() {
    page = page - 1 < 0 ? PageCount() - 1 : page - 1;
    Show();
    if (SoundManager::Instance) SoundManager::Instance->PlayClickRight();
}

void MoreGamesPager::Show() {
    // A page left out of range, say by a smaller gameCount, returns to the first before GameAt
    // uses it.
    if (page < 0 || page >= PageCount()) page = 0;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        GameObject* entry = entries[static_cast<size_t>(i)].get();
        if (!entry) continue;
        const int game = GameAt(i);
        entry->SetActive(game >= 0);
        if (Image* cover = entry->GetComponent<Image>(); cover && game >= 0)
            cover->sprite = coverPrefix + std::to_string(game);
    }
    if (pageText) pageText->text = std::to_string(page + 1) + " / " + std::to_string(PageCount());
}

}  // namespace vex
