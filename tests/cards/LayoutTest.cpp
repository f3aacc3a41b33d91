#include <gtest/gtest.h>

#include "cards/SortListAnimation.h"
#include "cards/TableFixture.h"
#include "scenes/HandFit.h"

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

// The local hand's area scales its row to span the stage: a dealt hand, a long hand that shrinks
// to fit, and cards that join or leave the area settling to their new parent's size.
TEST(HandRow, TheLocalHandSpansTheStageAndCardsTakeTheirParentsSize) {
    TableSetup s;
    s.isBot = false;
    Table t(s);
    t.Run(12);
    GameObject* area = t.gm().listPosCardPlayer[0].get();
    auto* fit = area->GetComponent<HandFit>();
    ASSERT_TRUE(fit);
    const float o = t.gm().originDistance;
    auto span = [&] {
        const int n = area->childCount();
        return area->transform().localScale.x *
               (SortListAnimation::SpacingFor(n, o) * static_cast<float>(n - 1) + TableLayout::kCardWidth);
    };
    auto allSettled = [&](GameObject* parent) {
        for (GameObject* c : parent->children())
            if (c->GetComponent<Card>() && Vector3::Distance(c->transform().localScale, Vector3::one()) > 1e-3f)
                return false;
        return true;
    };
    ASSERT_EQ(area->childCount(), 7);
    EXPECT_NEAR(span(), fit->width, 1.0f);
    EXPECT_TRUE(allSettled(area));

    // Nine cards more from the hand opposite: the row shrinks until it fits again.
    GameObject* other = t.gm().listPosCardPlayer[2].get();
    for (int i = 0; i < 7; ++i) other->GetChild(0)->SetParent(area, true);
    area->GetComponent<SortListAnimation>()->Execute();
    t.Run(1.0);
    ASSERT_EQ(area->childCount(), 14);
    EXPECT_NEAR(span(), fit->width, 1.0f);
    EXPECT_TRUE(allSettled(area)) << "cards from a smaller hand grow to the area's size";

    // A card that leaves for the table takes the table's size again.
    GameObject* leaving = area->GetChild(0);
    leaving->SetParent(t.gm().canvas.get(), true);
    EXPECT_GT(leaving->transform().localScale.x, 2.0f);
    t.Run(0.7);
    EXPECT_NEAR(leaving->transform().localScale.x, 1.0f, 1e-3f);
}

}  // namespace
}  // namespace vex::test
