#pragma once

#include <string>
#include <vector>

#include "platform/ComponentOf.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace vex {

// Pages of the more-games panel: its entries show a page of the more-games table at a time, and
// the arrows step through the pages, wrapping at both ends. An entry past the table's end hides.
class MoreGamesPager : public ComponentOf<MoreGamesPager> {
public:
    std::vector<Ref<GameObject>> entries;  // each with an Image; in the order they list games
    Ref<Text> pageText;                    // "1 / 9"
    int gameCount = 0;
    std::string coverPrefix = "cover/";
    int page = 0;

    void Start() override { Show(); }

    int PageCount() const;
    // The game number entry shows now, -1 when it shows none.
    int GameAt(int entry) const;
    void ButtonNextPage();
    void ButtonPreviousPage();
    void Show();
};

}  // namespace vex
