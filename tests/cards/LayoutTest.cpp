#include <gtest/gtest.h>

#include "cards/SortListAnimation.h"
#include "cards/TableFixture.h"

namespace vex::test {
namespace {

TEST(HandRow, SpacingShrinksFromSixToSixteenCards) {
    const float o = 52;
    struct Case {
        int n;
        float spacing;
    };
    const Case cases[] = {{1, o}, {6, o}, {11, (o + o / 1.85f) / 2}, {16, o / 1.85f}, {25, o / 1.85f}};
    for (const Case& c : cases) EXPECT_NEAR(SortListAnimation::SpacingFor(c.n, o), c.spacing, 1e-4) << c.n;
}

TEST(HandRow, RowIsCentredAndSettlesIn06Seconds) {
    TableSetup s;
    s.isBot = false;
    Table t(s);
    t.Run(12);
    GameObject* area = t.gm().listPosCardPlayer[2].get();
    auto* row = area->GetComponent<SortListAnimation>();
    // A row of one card.
    for (int i = area->childCount() - 1; i >= 1; --i) area->GetChild(i)->SetParent(t.gm().canvas.get(), true);
    GameObject* only = area->GetChild(0);
    only->transform().SetAnchoredPosition({200, 30});
    only->transform().SetLocalEulerAngles({0, 0, 40});
    row->Execute();
    t.Run(0.36);
    EXPECT_NEAR(only->transform().localEulerAngles().z, 0, 0.01) << "the rotation settles in 0.6 / 1.75 s";
    t.Run(0.26);
    EXPECT_NEAR(only->transform().anchoredPosition().x, 0, 1e-3);
    EXPECT_NEAR(only->transform().anchoredPosition().y, 0, 1e-3);
}

}  // namespace
}  // namespace vex::test
