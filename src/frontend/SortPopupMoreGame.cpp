/*
 * Collects the grandchildren of its object into listChild, deals them back to the rows in
 * listParent and then centres each row. Both lists are appended to, so Start counts on finding
 * them empty.
 */
#include "frontend/SortPopupMoreGame.h"

#include <string>

#include "platform/Log.h"
#include "platform/Transform.h"

namespace vex {

void SortPopupMoreGame::Start() {
    const std::vector<GameObject*> rows = gameObject()->children();
    for (GameObject* row : rows) {
        listParent.push_back(row);
        for (GameObject* entry : row->children()) listChild.push_back(entry);
    }
    // Taking every entry out first lets the rows fill in listChild order, and leaves entries
    // beyond the last row directly under the panel.
    for (const Ref<GameObject>& entry : listChild) entry->SetParent(gameObject(), false);
    const size_t perRow = numberInRow > 0 ? static_cast<size_t>(numberInRow) : 1;
    for (size_t i = 0; i < listChild.size(); ++i) {
        const size_t row = i / perRow;
        if (row >= listParent.size()) {
            LogWarning("The more-games panel has " + std::to_string(listParent.size()) + " rows for " +
                       std::to_string(listChild.size()) + " entries: the rest stay outside the rows.");
            break;
        }
        listChild[i]->SetParent(listParent[row].get(), false);
    }
    if (entrySpacing > 0)
        for (const Ref<GameObject>& row : listParent) {
            // Offsets are symmetric about zero: with a spacing of 100, two entries sit at -50 and
            // 50, three at -100, 0 and 100.
            const int n = row->childCount();
            for (int k = 0; k < n; ++k)
                row->GetChild(k)->transform().SetAnchoredPosition({(k - (n - 1) / 2.0f) * entrySpacing, 0});
        }
}

}  // namespace vex
