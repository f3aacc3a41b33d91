#pragma once

#include <vector>

#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace vex {

// Lays the more-games panel out in rows of numberInRow: the entries found in its rows (children of
// its children) are handed out again, in the order found, numberInRow to a row.
class SortPopupMoreGame : public ComponentOf<SortPopupMoreGame> {
public:
    int numberInRow = 2;
    // The rows' horizontal layout: entries of a row are centred this far apart (0 keeps the
    // places they had).
    float entrySpacing = 0;
    std::vector<Ref<GameObject>> listParent;
    std::vector<Ref<GameObject>> listChild;

    void Start() override;
};

}  // namespace vex
