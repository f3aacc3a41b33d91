// Pointer input to buttons and the draw list the host paints.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hosts/headless/HeadlessHost.h"
#include "platform/Platform.h"

using namespace vex;

namespace {
// Sends presses and taps into a headless engine, then checks which widget reacted and what the
// draw list holds. Each test builds its own Scene, whose host owns the engine and whose canvas is
// the parent for the widgets under test. Objects made later cover earlier siblings, so creation
// order is part of each setup. Usually input goes in first, RunFrame follows, and click counters,
// slider values or draw items are read after it. Points go from world (y up, origin at the centre)
// to stage (1080 by 1920, y down) to screen.
struct Scene {
    HeadlessHost host;
    GameObject* canvas;
    Scene() { canvas = host.engine().CreateObject("Canvas"); }
    // Centres the button on pos, with y up, under the canvas unless a parent is given. The
    // listener keeps the clicks pointer, so the counter must live as long as the button can be
    // pressed.
    Button* MakeButton(const char* name, Vector2 pos, Vector2 size, int* clicks, GameObject* parent = nullptr) {
        GameObject* g = host.engine().CreateObject(name, parent ? parent : canvas);
        g->transform().SetAnchoredPosition(pos);
        g->transform().sizeDelta = size;
        g->AddComponent<Image>();
        auto* b = g->AddComponent<Button>();
        b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }
};
}  // namespace

TEST(Input, TheTopmostButtonTakesTheClick) {
    Scene s;
    int under = 0, over = 0;
    // Under spans x -100 to 100 and Over -50 to 150, so both centres, 0 and 50, lie inside Over.
    s.MakeButton("Under", {0, 0}, {200, 200}, &under);
    Button* top = s.MakeButton("Over", {50, 0}, {200, 200}, &over);
    EXPECT_TRUE(s.host.Press("Canvas/Over"));
    EXPECT_FALSE(s.host.Press("Canvas/Under"));  // its centre lies under "Over"
    s.host.RunFrame();
    // Press taps the spot even when it returns false: the press aimed at Under landed on Over and
    // counts as its second click.
    EXPECT_EQ(over, 2);
    EXPECT_EQ(under, 0);
    // Where only the lower one is, it gets the press.
    Vector2 p = s.host.engine().StageToScreen(Engine::WorldToStage({-90, 0, 0}));
    // World x -90 is inside Under but left of Over's edge at -50.
    s.host.Tap(p.x, p.y);
    s.host.RunFrame();
    EXPECT_EQ(under, 1);
    // A covering button that is not interactable still takes the press and does nothing.
    top->interactable = false;
    EXPECT_FALSE(s.host.Press("Canvas/Under"));
    s.host.RunFrame();
    EXPECT_EQ(under, 1);
    // Hidden, it no longer covers.
    top->gameObject()->SetActive(false);
    EXPECT_TRUE(s.host.Press("Canvas/Under"));
    s.host.RunFrame();
    EXPECT_EQ(under, 2);
}

TEST(Input, PanelGroupsBlockOrLetThrough) {
    Scene s;
    int clicks = 0;
    s.MakeButton("Play", {0, 0}, {200, 100}, &clicks);
    // Made after Play under the same canvas, the panel lies on top of it and fills the stage.
    GameObject* panel = s.host.engine().CreateObject("Panel", s.canvas);
    panel->transform().sizeDelta = {1080, 1920};
    auto* bg = panel->AddComponent<Image>();
    bg->color = Color::clear();  // invisible but still in the way
    EXPECT_FALSE(s.host.Press("Canvas/Play"));
    s.host.RunFrame();
    auto* group = panel->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_TRUE(s.host.Press("Canvas/Play"));
    s.host.RunFrame();
    // A button inside a non-interactable group does not click.
    int inner = 0;
    s.MakeButton("Inner", {0, 300}, {100, 100}, &inner, panel);
    // Blocking goes back on first, so that interactable is the one setting that differs between
    // the two presses on Inner.
    group->blocksRaycasts = true;
    group->interactable = false;
    EXPECT_FALSE(s.host.Press("Canvas/Panel/Inner"));
    s.host.RunFrame();
    group->interactable = true;
    EXPECT_TRUE(s.host.Press("Canvas/Panel/Inner"));
    s.host.RunFrame();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(clicks, 1);
}

TEST(Input, ScreenIsFittedAndSlidersFollowThePointer) {
    Scene s;
    // The scale is the smaller of 540/1080 and 1920/1920. The stage then covers 540 by 960 pixels,
    // which leaves (1920 - 960) / 2 = 480 pixels of bar at each end.
    s.host.engine().Resize(540, 1920, 2.0f);  // narrow: scaled by 0.5, bars above and below
    EXPECT_FLOAT_EQ(s.host.engine().stageScale(), 0.5f);
    // x is 270 / 0.5 = 540; y first loses the bar, (960 - 480) / 0.5 = 960.
    Vector2 centre = s.host.engine().ScreenToStage(270, 960);
    EXPECT_FLOAT_EQ(centre.x, 540);
    EXPECT_FLOAT_EQ(centre.y, 960);
    GameObject* g = s.host.engine().CreateObject("Volume", s.canvas);
    g->transform().sizeDelta = {400, 40};
    auto* slider = g->AddComponent<Slider>();
    float seen = -1;
    slider->onValueChanged.AddListener([&seen](float v) { seen = v; });
    // The slider runs from -200 to 200, so x = 100 gives (100 + 200) / 400 = 0.75.
    Vector2 right = s.host.engine().StageToScreen(Engine::WorldToStage({100, 0, 0}));
    s.host.engine().PointerDown(right.x, right.y);
    s.host.RunFrame();
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4);
    EXPECT_NEAR(seen, 0.75f, 1e-4);
    // This is 100 units past the left end. A press that began on the slider keeps driving it
    // outside its rectangle, and the value stops at 0 instead of reaching -0.25.
    Vector2 left = s.host.engine().StageToScreen(Engine::WorldToStage({-300, 0, 0}));
    s.host.engine().PointerMove(left.x, left.y);
    s.host.engine().PointerUp(left.x, left.y);
    s.host.RunFrame();
    EXPECT_EQ(slider->value(), 0.0f);
}

TEST(Input, ATurnedCardTakesTapsWhereItIsDrawn) {
    // A card turning over about y (or tipped about x) is drawn narrowed; taps must follow.
    const Vector3 turns[] = {{0, 0, 0}, {0, 60, 0}, {0, 89.9f, 0}, {60, 0, 0}, {89.9f, 0, 0}};
    for (Vector3 turn : turns) {
        SCOPED_TRACE(testing::Message() << "turned " << turn.x << " about x, " << turn.y << " about y");
        Scene s;
        int clicks = 0;
        Button* card = s.MakeButton("Card", {30, -40}, {100, 150}, &clicks);
        card->transform().SetLocalEulerAngles(turn);
        s.host.RunFrame();
        ASSERT_EQ(s.host.DrawList().size(), 1u);
        // x and y are the drawn centre, (a, b) is the full width as a vector and (c, d) the full
        // height.
        const DrawItem d = s.host.DrawList()[0];
        // (u, v) in the drawn rect's own axes: inside when both are within a half.
        auto drawnAt = [&d](float u, float v) { return Vector2{d.x + u * d.a + v * d.c, d.y + u * d.b + v * d.d}; };
        // Inverts drawnAt by solving for u and v. The determinant is the signed drawn area and
        // must not be zero; at 89.9 degrees the card is still about 0.17 units wide.
        auto insideDrawn = [&d](Vector2 p) {
            float det = d.a * d.d - d.b * d.c, px = p.x - d.x, py = p.y - d.y;
            float u = (d.d * px - d.c * py) / det, v = (d.a * py - d.b * px) / det;
            return std::fabs(u) < 0.5f && std::fabs(v) < 0.5f;
        };
        std::vector<Vector2> probes;
        // 0.49 and 0.51 straddle the drawn edge. Turned 60 degrees about y the card is 50 wide, so
        // they fall 24.5 and 25.5 from its centre: a hit and a miss.
        for (float f : {0.0f, 0.49f, -0.49f, 0.51f, -0.51f}) {
            probes.push_back(drawnAt(f, 0));
            probes.push_back(drawnAt(0, f));
            probes.push_back(drawnAt(f, f));
        }
        // Unturned, the card reaches 50 sideways and 75 up, so 45 and 67.5 hit. At 60 degrees the
        // narrowed reach is 25 or 37.5, and the same points along that axis must miss.
        for (float f : {45.0f, -45.0f})  // near where the unturned card's edges are
            probes.push_back({d.x + f, d.y}), probes.push_back({d.x, d.y + f * 1.5f});
        for (Vector2 p : probes) {
            Vector2 screen = s.host.engine().StageToScreen(p);
            EXPECT_EQ(s.host.engine().HitTest(screen.x, screen.y) == card, insideDrawn(p))
                << "at stage " << p.x << ", " << p.y;
        }
    }
    // Edge-on (drawn at most float rounding wide) it takes no taps, not even on its centre line.
    Scene s;
    int clicks = 0;
    Button* card = s.MakeButton("Card", {0, 0}, {100, 150}, &clicks);
    card->transform().SetLocalEulerAngles({0, 90, 0});
    EXPECT_FALSE(s.host.Press("Canvas/Card"));
    // 60 up is within the half height of 75, so the lost width alone makes this a miss.
    Vector2 high = s.host.engine().StageToScreen(Engine::WorldToStage({0, 60, 0}));
    EXPECT_EQ(s.host.engine().HitTest(high.x, high.y), nullptr);
}

TEST(Draw, HierarchyOrderInheritedOpacityAndPlacement) {
    Scene s;
    Engine& e = s.host.engine();
    GameObject* panel = e.CreateObject("Panel", s.canvas);
    panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto* img = panel->AddComponent<Image>();
    img->sprite = "panel";
    img->color = {1, 0, 0, 0.8f};
    GameObject* label = e.CreateObject("Label", panel);
    label->transform().SetAnchoredPosition({100, 200});
    label->transform().sizeDelta = {300, 50};
    label->transform().SetLocalEulerAngles({0, 0, 90});
    auto* text = label->AddComponent<Text>();
    text->text = "READY!";
    text->fontSize = 32;
    GameObject* inner = e.CreateObject("Inner", label);
    inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
    inner->AddComponent<Image>();
    GameObject* later = e.CreateObject("Later", s.canvas);
    later->AddComponent<Image>();
    GameObject* hidden = e.CreateObject("Hidden", s.canvas);
    hidden->AddComponent<Image>();
    hidden->SetActive(false);
    GameObject* faded = e.CreateObject("Faded", s.canvas);
    faded->AddComponent<CanvasGroup>()->alpha = 0;
    faded->AddComponent<Image>();
    GameObject* edgeOn = e.CreateObject("EdgeOn", s.canvas);
    edgeOn->transform().sizeDelta = {100, 150};
    edgeOn->transform().SetLocalEulerAngles({0, 90, 0});
    edgeOn->AddComponent<Image>();
    s.host.RunFrame();

    const auto& list = s.host.DrawList();
    // A parent comes before its children and siblings follow creation order: panel, label, inner,
    // later, edgeOn. The inactive object and the one with alpha 0 are left out.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].objectId, panel->instanceId());
    EXPECT_EQ(s.host.SpriteOf(list[0]), "panel");
    EXPECT_FLOAT_EQ(list[0].color[3], 0.4f);
    EXPECT_EQ(list[1].kind, DrawItem::kText);
    EXPECT_EQ(s.host.TextOf(list[1]), "READY!");
    EXPECT_FLOAT_EQ(list[1].fontSize, 32);
    EXPECT_FLOAT_EQ(list[1].x, 640);           // stage: centre + 100 right
    EXPECT_FLOAT_EQ(list[1].y, 760);           // 200 up is 200 less in y-down
    EXPECT_NEAR(list[1].rotation, -90, 1e-3);  // counter-clockwise in the world
    EXPECT_NEAR(list[1].width, 300, 1e-3);
    EXPECT_EQ(list[2].objectId, inner->instanceId());
    // The group on Inner multiplies with the one on Panel: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(list[2].color[3], 0.25f);
    EXPECT_EQ(list[3].objectId, later->instanceId());
    EXPECT_EQ(list[4].objectId, edgeOn->instanceId());
    EXPECT_NEAR(list[4].width, 0, 1e-3);
    EXPECT_NEAR(list[4].height, 150, 1e-3);
}

// A label's font follows the scale of its object and its parents, as its rectangle does.
TEST(Draw, LabelsScaleWithTheirObject) {
    Scene s;
    Engine& e = s.host.engine();
    GameObject* area = e.CreateObject("Area", s.canvas);
    area->transform().localScale = Vector3{3, 3, 1};
    GameObject* label = e.CreateObject("Label", area);
    label->transform().sizeDelta = {40, 50};
    label->transform().SetLocalEulerAngles({0, 0, 180});
    label->AddComponent<Text>()->text = "7";
    label->GetComponent<Text>()->fontSize = 30;
    s.host.RunFrame();
    const auto& list = s.host.DrawList();
    ASSERT_EQ(list.size(), 1u);
    // The font is 30 * 3 and the width 40 * 3. The half turn flips the signs of the label's axes,
    // so the scale must come from their lengths; a plain matrix entry would give -3.
    EXPECT_NEAR(list[0].fontSize, 90, 1e-3);
    EXPECT_NEAR(list[0].width, 120, 1e-3);
}

TEST(Draw, AnObjectShowsAndIsPressedByItsFirstLiveWidgets) {
    // Widgets come and go on one object: the first live image is the one drawn, a second one
    // takes over when it goes, and a button added after a label still takes presses.
    Scene s;
    GameObject* g = s.host.engine().CreateObject("Thing", s.canvas);
    g->transform().sizeDelta = {200, 200};
    Image* first = g->AddComponent<Image>();
    first->color = {1, 0, 0, 1};
    Image* second = g->AddComponent<Image>();
    second->color = {0, 0, 1, 1};
    // Looks up g's first image item afresh on each call; clear means that no image is drawn.
    auto colourDrawn = [&] {
        for (const DrawItem& item : s.host.DrawItemsOf(g))
            if (item.kind == DrawItem::kImage) return Color{item.color[0], item.color[1], item.color[2], item.color[3]};
        return Color::clear();
    };
    EXPECT_EQ(colourDrawn().r, 1);
    // Destroy alone leaves the component in place until the frame ends; FlushDestroyed removes it
    // now, so the next lookup finds the blue image.
    s.host.engine().Destroy(first);
    s.host.engine().FlushDestroyed();
    EXPECT_EQ(colourDrawn().b, 1);
    GameObject* labelled = s.host.engine().CreateObject("Labelled", s.canvas);
    labelled->transform().SetAnchoredPosition({0, 400});
    labelled->transform().sizeDelta = {200, 100};
    labelled->AddComponent<Text>()->text = "go";
    int clicks = 0;
    labelled->AddComponent<Button>()->onClick.AddListener([&clicks] { ++clicks; });
    EXPECT_TRUE(s.host.Press("Canvas/Labelled"));
    s.host.RunFrame();
    EXPECT_EQ(clicks, 1);
}
