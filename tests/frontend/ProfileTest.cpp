/*
 * Plays the main menu's name, skin and custom value panels on a headless host through taps,
 * submitted text and button presses, then checks the stored preferences, the texts on screen and
 * the sprites. The fixture's host keeps its preference store across scene loads, so a test can
 * load the menu again and see what was remembered. Anything the menu should find at its start is
 * written to the store before Open. Game time moves only when a test advances it, so checks on a
 * panel that opens or closes come after a wait.
 */
#include <gtest/gtest.h>

#include <regex>

#include "frontend/ChooseSkinPopup.h"
#include "frontend/CreatorPlayername.h"
#include "frontend/CustomPopup.h"
#include "hosts/headless/HeadlessHost.h"
#include "keys/StoredKeys.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Text.h"
#include "scenes/GameScenes.h"

using namespace vex;
using K = StoredKeys;

namespace {

// GoogleTest builds a new fixture for each test, so no preference leaks from one test to another.
// The host is declared before prefs because members are initialised in that order and prefs refers
// into the host.
struct Profile : ::testing::Test {
    HeadlessHost host;
    PreferenceStore& prefs = host.preferences();

    // The scenes must be registered before one can be loaded by name. On a new installation the
    // name panel is showing once these 2.1 seconds have passed.
    void Open() {
        GameScenes::Register(host.engine());
        host.LoadScene("MainMenu");
        host.RunGameSeconds(2.1);
    }
    bool Shown(const char* path) { return host.Find(path)->activeInHierarchy(); }
    std::string TextAt(const std::string& path) { return host.Find(path)->GetComponent<Text>()->text; }
    void Type(const std::string& name) {
        const Vector2 at = host.ScreenPointOf(host.Find("Canvas/PanelNamePlayer/InputField"));
        host.Tap(at.x, at.y);
        host.RunFrame();
        host.engine().SubmitText(name);
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with its next line. The frame afterwards lets the press take effect before anything is
    // checked.
    void Press(const std::string& path) {
        ASSERT_TRUE(host.Press(path)) << path;
        host.RunFrame();
    }
};

}  // namespace

TEST_F(Profile, TheNameRuleCountsThreeToTwelveUtf16Units) {
    struct Case {
        std::string name;
        bool accepted;
    };
    // The limit is on UTF-16 units, not bytes or characters. Two accented letters are four bytes
    // but two units, so they are refused. Six emoji are 24 bytes and two units each, which makes
    // exactly 12; the added "!" makes 13. Leading spaces count as well.
    const Case cases[] = {
        {"AB", false},
        {"ABC", true},
        {"ABCDEFGHIJKL", true},
        {"ABCDEFGHIJKLM", false},
        {"  a", true},
        {"\xC3\xA9\xC3\xA9", false},                     // two characters of two bytes each
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true},  // three characters of three bytes
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80!", false},
    };
    // A new host for each case gives it an empty store, so an accepted name from one case cannot
    // hide the name panel in the next.
    for (const Case& c : cases) {
        HeadlessHost h;
        GameScenes::Register(h.engine());
        h.LoadScene("MainMenu");
        h.RunGameSeconds(2.1);
        const Vector2 at = h.ScreenPointOf(h.Find("Canvas/PanelNamePlayer/InputField"));
        h.Tap(at.x, at.y);
        h.RunFrame();
        // SubmitText names no field, so the tap must have focused the input field first.
        ASSERT_TRUE(h.engine().focusedInputField());
        h.engine().SubmitText(c.name);
        // Drops the sounds recorded so far, so that the count below covers the submit press alone.
        h.audio().Clear();
        ASSERT_TRUE(h.Press("Canvas/PanelNamePlayer/ButtonSubmit"));
        h.RunFrame();
        EXPECT_EQ(h.audio().CountPlayed("clickWrong"), c.accepted ? 0 : 1) << c.name;
        // A refused name leaves no trace: both keys still read as the empty default.
        EXPECT_EQ(h.preferences().GetString(K::NamePlayer), c.accepted ? c.name : "") << c.name;
        EXPECT_EQ(h.preferences().GetString(K::FirstPlayername), c.accepted ? "OK" : "") << c.name;
        EXPECT_EQ(
            h.Find("Canvas/PanelNamePlayer/Rule")->GetComponent<Text>()->color == CreatorPlayername::kRefusedColor,
            !c.accepted)
            << c.name;
        // Gives an accepted panel time to close; a refused one must still be open after the same
        // wait.
        h.RunGameSeconds(0.6);
        EXPECT_EQ(h.Find("Canvas/PanelNamePlayer")->activeInHierarchy(), !c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(h.Find("Canvas/ButtonNamePlayer/NamePlayer")->GetComponent<Text>()->text, c.name);
        }
    }
}

TEST_F(Profile, CancelOnANewInstallGeneratesANameOnceAndTheNextVisitAsksNoMore) {
    Open();
    ASSERT_TRUE(Shown("Canvas/PanelNamePlayer"));
    Press("Canvas/PanelNamePlayer/ButtonCancel");
    const std::string name = prefs.GetString(K::NamePlayer);
    // The number runs from 0 to 99999 without leading zeros: PLAYER#0 and PLAYER#40213 match,
    // PLAYER#007 does not.
    EXPECT_TRUE(std::regex_match(name, std::regex("PLAYER#(0|[1-9][0-9]{0,4})"))) << name;
    EXPECT_EQ(prefs.GetString(K::FirstPlayername), "OK");
    EXPECT_EQ(TextAt("Canvas/ButtonNamePlayer/NamePlayer"), name);
    // The same host loads the menu again, so the name and its flag are still in the store.
    host.LoadScene("MainMenu");
    host.RunFrames(3);
    EXPECT_FALSE(Shown("Canvas/PanelNamePlayer"));
    // Renaming and cancelling keeps the name.
    host.RunGameSeconds(2.1);
    Press("Canvas/ButtonNamePlayer");
    host.RunGameSeconds(0.4);
    Press("Canvas/PanelNamePlayer/ButtonCancel");
    EXPECT_EQ(prefs.GetString(K::NamePlayer), name);
}

TEST_F(Profile, SkinArrowsWrapAndCaptionsCountFromOne) {
    // Stands for a name panel already answered, which would otherwise come up over the menu.
    prefs.SetString(K::FirstPlayername, "OK");
    Open();
    Press("Canvas/ButtonSkins");
    const std::string crane = "Canvas/PanelSkins/Content/Crane", box = "Canvas/PanelSkins/Content/Box";
    EXPECT_EQ(TextAt(crane + "/Controls/Caption/Text"), "CRANE #1");
    EXPECT_EQ(TextAt(box + "/Controls/Caption/Text"), "BOX #1");
    EXPECT_EQ(host.Find(crane + "/Frame/Holder/Skin")->GetComponent<Image>()->sprite, "skin/crane/0");
    host.RunGameSeconds(0.4);
    // The store counts from 0 and the caption from 1. Stepping back from box 0 wraps to 17, shown
    // as #18, the last box.
    Press(box + "/Controls/ButtonPrevious");
    EXPECT_EQ(prefs.GetInt(K::CurrentIDBox), 17);
    EXPECT_EQ(TextAt(box + "/Controls/Caption/Text"), "BOX #18");
    EXPECT_EQ(host.Find(box + "/Frame/Holder/Skin")->GetComponent<Image>()->sprite, "skin/box/17");
    Press(box + "/Controls/ButtonNext");
    EXPECT_EQ(prefs.GetInt(K::CurrentIDBox), 0);
    // Eight steps from 0 reach index 8, the last crane. The ninth wraps to 0, and one step back
    // returns to 8.
    for (int i = 0; i < 8; ++i) Press(crane + "/Controls/ButtonNext");
    EXPECT_EQ(TextAt(crane + "/Controls/Caption/Text"), "CRANE #9");
    Press(crane + "/Controls/ButtonNext");
    EXPECT_EQ(prefs.GetInt(K::CurrentIDCrane), 0);
    Press(crane + "/Controls/ButtonPrevious");
    EXPECT_EQ(prefs.GetInt(K::CurrentIDCrane), 8);
}

TEST_F(Profile, TheCustomValueStepsByFiveAndNeverBelowFive) {
    prefs.SetString(K::FirstPlayername, "OK");
    Open();
    struct Case {
        int from;
        bool next;
        int to;
    };
    // A step back from 12 gives 7, but 9 would give 4 and is raised to 5. From 0 both directions
    // end at 5.
    for (Case c : {Case{0, false, 5}, Case{12, false, 7}, Case{10, false, 5}, Case{9, false, 5}, Case{5, false, 5},
                   Case{0, true, 5}, Case{995, true, 1000}}) {
        // Written before the panel opens, which then shows the stored number as it is, even 0: the
        // minimum applies to a step, not to the display.
        prefs.SetInt(K::CustomBox, c.from);
        Press("Canvas/ButtonSkins");
        Press("Canvas/PanelSkins/Content/ButtonCustom");
        EXPECT_EQ(TextAt("Canvas/PanelCustom/Value/Text"), std::to_string(c.from));
        host.RunGameSeconds(0.4);
        Press(c.next ? "Canvas/PanelCustom/ButtonNext" : "Canvas/PanelCustom/ButtonPrevious");
        EXPECT_EQ(prefs.GetInt(K::CustomBox), c.to) << c.from;
        EXPECT_EQ(TextAt("Canvas/PanelCustom/Value/Text"), std::to_string(c.to));
        // Both panels are closed, inner one first, so that the next case can open them again from
        // the same menu.
        Press("Canvas/PanelCustom/ButtonClose");
        host.RunGameSeconds(0.6);
        Press("Canvas/PanelSkins/Content/ButtonClose");
        host.RunGameSeconds(0.6);
    }
}
