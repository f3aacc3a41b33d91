// The menu's motion components: the press pulse, the logo scene, timed removal and the scene
// utilities, on the virtual clock (one fixed step of 0.01 s per frame where timing matters).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "frontend/AnimationUI.h"
#include "frontend/AutoDestroy.h"
#include "frontend/BackgroundLogo.h"
#include "frontend/CreateLevelGame.h"
#include "frontend/Dummy.h"
#include "frontend/InvertObjectNormals.h"
#include "frontend/InvertedSphere.h"
#include "hosts/headless/HeadlessHost.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/MeshFilter.h"
#include "scenes/GameScenes.h"

using namespace vex;

namespace {

// One RunFrame is one 0.01 s step here, so a count of frames converts straight into seconds. The
// button rests at scale 2 rather than 1, so growth by a tenth shows as 0.2, and a pulse that took
// 1 for the resting scale would miss the expected peak of 2.2.
struct Pulse : ::testing::Test {
    HeadlessHost host{{.frameSeconds = 0.01}};
    AnimationUI* ui = nullptr;
    GameObject* button = nullptr;
    void SetUp() override {
        button = host.engine().CreateObject("ButtonPlay");
        button->transform().sizeDelta = {300, 100};
        button->transform().localScale = {2, 2, 2};
        button->AddComponent<Image>()->raycastTarget = true;
        button->AddComponent<Button>();
        ui = host.engine().CreateObject("AnimationUI")->AddComponent<AnimationUI>();
        // Assigned before the first frame, since the resting scale is taken from this object then.
        ui->startButton = button;
        host.RunFrame();  // Start: the resting scale is read
    }
    float scale() const { return button->transform().localScale.x; }
};

}  // namespace

TEST_F(Pulse, APressGrowsTheButtonByATenthIn015SecondsAndSettlesItBackIn03) {
    ASSERT_FLOAT_EQ(ui->firstScaleStartButton, 2);
    ASSERT_TRUE(host.Press("ButtonPlay"));  // the press event itself pulses the button
    host.RunFrame();
    // The press starts the pulse, whose first step closes nothing; the frame's fixed step then
    // closes 0.01 / 0.15 of the gap.
    EXPECT_NEAR(scale(), 2 + 0.2f / 15, 1e-5f);
    float peak = 0, peakAt = 0, last = scale();
    bool easedOut = true;
    // Counting starts at 2 because step 1 already ran above, which keeps step * 0.01 equal to the
    // seconds since the press. The loop ends at 0.6 s, twice the length of a whole pulse.
    for (int step = 2; step <= 60; ++step) {
        host.RunFrame();
        // The strict comparison keeps the time of the first frame at the highest scale; later
        // frames that only equal it do not move peakAt.
        if (scale() > peak) peak = scale(), peakAt = step * 0.01f;
        // growing, every step closes more of the gap than the one before until it lands
        if (step < 10 && scale() - last < 0) easedOut = false;
        last = scale();
    }
    EXPECT_FLOAT_EQ(peak, 2.2f);
    // The top may come one step after the 0.15 s mark but not before 0.1 s, so a button that
    // jumped straight to 2.2 would not pass.
    EXPECT_LE(peakAt, 0.16f);
    EXPECT_GE(peakAt, 0.1f);
    EXPECT_TRUE(easedOut);
    EXPECT_EQ(button->transform().localScale, Vector3(2, 2, 2));  // landed exactly, on all axes
    EXPECT_FALSE(ui->c1);
}

TEST_F(Pulse, ASecondPressWithinThePulseRestartsItFromTheScaleItHasAndNeverStaysEnlarged) {
    ui->AnimationStartButton();
    // 0.1 s lies inside the 0.15 s of growth, so the second call meets a button that is still
    // getting larger.
    host.RunGameSeconds(0.1);
    const float before = scale();
    // Makes sure the pulse is well under way; at the resting scale the no-jump check below would
    // prove nothing.
    ASSERT_GT(before, 2.05f);
    ui->AnimationStartButton();
    EXPECT_FLOAT_EQ(scale(), before);  // no jump back to rest: the new pulse starts where it is
    float peak = 0;
    for (int i = 0; i < 60; ++i) {
        host.RunFrame();
        peak = std::max(peak, scale());
    }
    // Were the tenth added to a scale of, say, 2.1 caught in mid-pulse, the peak would be 2.31 and
    // break this bound.
    EXPECT_LE(peak, 2.2f + 1e-5f);  // the target stays the resting scale's, not the enlarged one's
    EXPECT_FLOAT_EQ(scale(), 2);
}

TEST(MenuMotion, EachPulseOperationMovesItsOwnButtonOnly) {
    HeadlessHost host{{.frameSeconds = 0.01}};
    auto* ui = host.engine().CreateObject("AnimationUI")->AddComponent<AnimationUI>();
    // Entry i here and entry i of the operations below must name the same button, because the
    // loops pair them by index alone. A new button needs an entry at the same place in both, and
    // the counts of 12 raised.
    Ref<GameObject> AnimationUI::*fields[] = {&AnimationUI::startButton,           &AnimationUI::levelModeButton,
                                              &AnimationUI::customButton,          &AnimationUI::pvpButton,
                                              &AnimationUI::privateButton,         &AnimationUI::settingButton,
                                              &AnimationUI::moreGameButton,        &AnimationUI::bombButton,
                                              &AnimationUI::magicButton,           &AnimationUI::numberOfPlayerButton1,
                                              &AnimationUI::numberOfPlayerButton2, &AnimationUI::numberOfPlayerButton3};
    // std::function, not a plain array of member-function pointers: the sanitizer build misreads
    // the index into such an array.
    const std::vector<std::function<void(AnimationUI*)>> ops = {
        &AnimationUI::AnimationStartButton,           &AnimationUI::AnimationLevelModeButton,
        &AnimationUI::AnimationCustomButton,          &AnimationUI::AnimationPVPButton,
        &AnimationUI::AnimationPrivateButton,         &AnimationUI::AnimationSettingButton,
        &AnimationUI::AnimationMoreGameButton,        &AnimationUI::AnimationBombButton,
        &AnimationUI::AnimationMagicButton,           &AnimationUI::AnimationNumberOfPlayerButton1,
        &AnimationUI::AnimationNumberOfPlayerButton2, &AnimationUI::AnimationNumberOfPlayerButton3};
    GameObject* buttons[12];
    for (int i = 0; i < 12; ++i) {
        buttons[i] = host.engine().CreateObject("B" + std::to_string(i));
        // Resting scales run from 1.0 to 2.1, all different, so a pulse that used another button's
        // resting scale would not go unnoticed.
        buttons[i]->transform().localScale = Vector3::one() * (1 + i * 0.1f);
        ui->*fields[i] = buttons[i];
    }
    // This is index 7. The object B7 still exists and is still measured below, but no field points
    // at it, so operation 7 must return without enlarging anything.
    ui->bombButton = nullptr;  // a button the scene does not set is left alone
    host.RunFrame();
    for (int i = 0; i < 12; ++i) {
        ops[i](ui);
        // Short enough to catch the button while it grows, before the turn at 0.15 s.
        host.RunGameSeconds(0.08);
        for (int j = 0; j < 12; ++j) {
            const float rest = 1 + j * 0.1f;
            const bool moved = buttons[j]->transform().localScale.x > rest + 1e-4f;
            EXPECT_EQ(moved, j == i && i != 7) << "operation " << i << ", button " << j;
        }
        // Together with the 0.08 s above this outlasts the 0.3 s pulse, so the button is back at
        // rest before the next operation is judged.
        host.RunGameSeconds(0.5);
    }
}

TEST(MenuMotion, TheLogoTurnsDarkThenLightWithTheLogoAndLoadsTheMenuJustAfter6Seconds) {
    HeadlessHost host{{.frameSeconds = 0.005}};
    GameScenes::Register(host.engine());
    ASSERT_EQ(host.engine().SceneNameAt(0), "Logo");
    host.LoadScene("Logo");
    auto* logo = host.FindObjectOfType<BackgroundLogo>();
    ASSERT_NE(logo, nullptr);
    // The expected values fit a background that falls from 1 to 0 in the first 0.25 s, then rises
    // together with the logo's alpha over 1.5 s. At 1.0 s that gives (1.0 - 0.25) / 1.5 = 0.5 for
    // both, and from 1.75 s both stay at 1.
    struct Sample {
        double at;
        float grey, alpha;
    };
    // (t: time since the scene started)
    const Sample samples[] = {{0.125, 0.5f, 0}, {0.25, 0, 0}, {1.0, 0.5f, 0.5f}, {1.75, 1, 1}, {5.0, 1, 1}};
    for (const Sample& s : samples) {
        // RunGameSeconds takes a duration, so the time already spent in the scene is subtracted.
        // The samples must therefore stay in rising order of time.
        host.RunGameSeconds(s.at - host.engine().clock().timeSinceLevelLoad());
        EXPECT_NEAR(logo->background->color.r, s.grey, 0.01f) << "at " << s.at;
        EXPECT_EQ(logo->background->color.a, 1) << "at " << s.at;
        EXPECT_NEAR(logo->logo->color.a, s.alpha, 0.01f) << "at " << s.at;
        EXPECT_FLOAT_EQ(logo->color, logo->background->color.r);
    }
    host.RunGameSeconds(5.99 - host.engine().clock().timeSinceLevelLoad());
    EXPECT_EQ(host.engine().activeSceneName(), "Logo");
    double loadedAt = 0;
    ASSERT_TRUE(host.RunUntil([&] {
        // Written on each check, before the scene name is compared, so it ends up holding the time
        // of the check that first saw the menu.
        loadedAt = host.engine().clock().time();
        return host.engine().activeSceneName() == "MainMenu";
    }));
    EXPECT_GT(loadedAt, 6.0 - 1e-4);  // the logo's own count of seconds is a float
    // The upper bound leaves two frames of 0.005 s for the load to take effect.
    EXPECT_LE(loadedAt, 6.0 + 2 * 0.005 + 1e-4);
}

TEST(MenuMotion, AutoDestroyRemovesItsObjectAfterItsTime) {
    HeadlessHost host{{.frameSeconds = 0.01}};
    // A Ref turns false once its object is destroyed, which is what the checks below read; a raw
    // pointer would dangle.
    Ref<GameObject> g = host.engine().CreateObject("Sparkle");
    g->AddComponent<AutoDestroy>()->time = 1.5f;
    host.RunGameSeconds(1.49);
    EXPECT_TRUE(g);
    // Brings the total to 1.52 s, two steps past the limit, after the check at 1.49 s, one step
    // short of it.
    host.RunGameSeconds(0.03);
    EXPECT_FALSE(g);
}

TEST(MenuMotion, TheSphereUtilitiesTurnAMeshInsideOut) {
    const Mesh before{.vertices = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                      .normals = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                      .triangles = {0, 1, 2, 3, 2, 1}};
    // Here the whole index list is reversed, so the triangles change places as well: 0,1,2 and
    // 3,2,1 become 1,2,3 and 2,1,0.
    Mesh reversed = before;
    InvertedSphere::Invert(reversed);
    EXPECT_EQ(reversed.triangles, (std::vector<int>{1, 2, 3, 2, 1, 0}));
    // Here each triangle stays in its place and swaps its first and third index: 0,1,2 becomes
    // 2,1,0. Either way the winding flips, and the normals must be negated to match.
    Mesh swapped = before;
    InvertObjectNormals::Invert(swapped);
    EXPECT_EQ(swapped.triangles, (std::vector<int>{2, 1, 0, 1, 2, 3}));
    for (const Mesh* m : {&reversed, &swapped})
        for (size_t i = 0; i < before.normals.size(); ++i) EXPECT_EQ(m->normals[i], before.normals[i] * -1.0f);

    // As components: their own mesh, or the panorama object's.
    HeadlessHost host;
    GameObject* sphere = host.engine().CreateTemplate("Sphere");
    sphere->AddComponent<MeshFilter>()->mesh = before;
    sphere->AddComponent<InvertedSphere>();
    GameObject* copy = host.engine().Instantiate(sphere);
    // No frame has run, so the inversion must happen within Instantiate. It must also happen once
    // only, since reversing the list twice would restore the original order.
    EXPECT_EQ(copy->GetComponent<MeshFilter>()->mesh.triangles, reversed.triangles);
    GameObject* panorama = host.engine().CreateObject("SferaPanoramica");
    panorama->AddComponent<MeshFilter>()->mesh = before;
    GameObject* holder = host.engine().CreateTemplate("Holder");
    // The holder has no mesh of its own. Its field points at an object outside the template, and
    // the copy must still reach that same object.
    holder->AddComponent<InvertObjectNormals>()->SferaPanoramica = panorama;
    host.engine().Instantiate(holder);
    EXPECT_EQ(panorama->GetComponent<MeshFilter>()->mesh.triangles, swapped.triangles);
}

TEST(MenuMotion, CreateLevelGameLeavesItsChildrenAsBareAnchors) {
    HeadlessHost host;
    GameObject* level = host.engine().CreateObject("Level");
    for (int i = 0; i < 3; ++i) {
        GameObject* slot = host.engine().CreateObject("Slot" + std::to_string(i), level);
        slot->AddComponent<MeshFilter>();
        // Two children per slot, so that a removal which stops after the first child, or skips one
        // as the list shrinks, shows up.
        host.engine().CreateObject("Marker", slot);
        host.engine().CreateObject("Label", slot);
    }
    level->AddComponent<CreateLevelGame>();
    host.RunFrame();
    ASSERT_EQ(level->childCount(), 3);
    for (GameObject* slot : level->children()) {
        EXPECT_EQ(slot->GetComponent<MeshFilter>(), nullptr);
        EXPECT_EQ(slot->childCount(), 0);
    }
}

TEST(MenuMotion, ThePillarMovesBetween1And8AndChangesToAHeightMoreThan1AwayIn07Seconds) {
    // The fixed seed makes the pillar's random choices repeat from run to run.
    HeadlessHost host{{.seed = 5, .frameSeconds = 0.01}};
    GameObject* g = host.engine().CreateObject("Dummy");
    GameObject* pillar = host.engine().CreateObject("Pillar", g);
    auto* d = g->AddComponent<Dummy>();
    d->pillar = pillar;
    d->speedMove = 4;
    host.RunFrame();
    EXPECT_EQ(Dummy::Instance.get(), d);
    EXPECT_EQ(d->length, std::round(d->length));
    d->isEnableMove = d->isMove = true;
    // Both start outside the range 1 to 8, so the first sample replaces them.
    float low = 9, high = 0;
    for (int i = 0; i < 800; ++i) {
        host.RunFrame();
        low = std::min(low, d->length), high = std::max(high, d->length);
    }
    EXPECT_GE(low, 1 - 0.05f);
    EXPECT_LE(high, 8 + 0.05f);
    // Staying in range is not enough: within 8 s the pillar must also come within 0.1 of either
    // end.
    EXPECT_LT(low, 1.1f);
    EXPECT_GT(high, 7.9f);
    EXPECT_FLOAT_EQ(pillar->transform().localScale.y, d->length);
    // The height follows the length on a straight line: length 5 gives 4 * 0.125 = 0.5, hence y =
    // 1 + 3.75 = 4.75. The clamp matters when the length dips just below 1, where y stays at 1.
    EXPECT_NEAR(g->transform().position().y, 1 + 7.5f * std::clamp((d->length - 1) * 0.125f, 0.0f, 1.0f), 1e-4f);

    // Stops the steady movement, so that only the requested change alters the length from here on.
    d->isMove = false;
    for (int round = 0; round < 5; ++round) {
        const float before = d->beforeLength;
        d->isSetNewLength = true;
        // Half of the 0.7 s change, when movement must still be blocked; the next wait brings the
        // total to 0.75 s, just past its end.
        host.RunGameSeconds(0.35);
        EXPECT_TRUE(d->isDisableMove);
        host.RunGameSeconds(0.4);
        EXPECT_FALSE(d->isDisableMove);
        // As lengths land on whole numbers, more than 1 away means at least 2: from 4, both 3 and
        // 5 are ruled out.
        EXPECT_GT(std::fabs(d->length - before), 1);
        EXPECT_EQ(d->length, std::round(d->length));
        // The landing length becomes the starting point that the next round measures its distance
        // from.
        EXPECT_EQ(d->beforeLength, d->length);
    }
}
