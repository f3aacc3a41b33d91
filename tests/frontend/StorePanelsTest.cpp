// The rating prompt, the store links, the cross-promotion rotation and the more-games layout, on
// the menu's store panels as the scene builds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/MoreGamesPager.h"
#include "frontend/PopupAds.h"
#include "frontend/RateGamePrompt.h"
#include "frontend/SortPopupMoreGame.h"
#include "frontend/StoreLinks.h"
#include "frontend/StoreSettings.h"
#include "hosts/headless/HeadlessHost.h"
#include "keys/StoredKeys.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "scenes/SceneControllers.h"
#include "scenes/StorePanels.h"

using namespace vex;
using K = StoredKeys;

namespace {

// Runs the store panels in a small scene of its own, without the rest of the main menu, so the
// tests decide when the prompt and the popup come up.
struct Store : ::testing::Test {
    HeadlessHost host;
    StorePanels::Built panels;
    void SetUp() override {
        host.engine().RegisterScene("Menu", [this](Engine& e) {
            SceneControllers::Build(e);
            GameObject* canvas = e.CreateObject("Canvas");
            canvas->transform().sizeDelta = {Engine::kStageWidth, Engine::kStageHeight};
            // The builder runs again on each load and overwrites panels. Pointers copied out of it
            // before a Load belong to the previous scene and must not be used afterwards.
            panels = StorePanels::Build(e, canvas);
        });
        Load();
    }
    void Load() {
        host.LoadScene("Menu");
        host.RunFrame();
    }
    // A menu start: the step of the prompt.
    bool MenuStart(int count) {
        host.preferences().SetInt(K::CountRateGame, count);
        // Loading comes before the prompt is asked for, because it replaces the panel passed on
        // the next line with a newly built one.
        Load();
        return RateGamePrompt::OpenIfDue(panels.panelRateGame);
    }
    // A running total for the host's whole life, so tests compare the difference around an action.
    int clicks() { return host.audio().CountPlayed("clickRight"); }
};

const std::string kFirstGame = "market://details?id=" + std::string(StoreSettings::kMoreGames[0]);

}  // namespace

TEST_F(Store, SixFinishedMatchesBringThePromptAndLaterBringsItBackAfterSixMore) {
    EXPECT_FALSE(MenuStart(5));
    EXPECT_FALSE(panels.panelRateGame->activeSelf());
    // A start that is not due leaves the counter alone; only opening the prompt sets it back to 0.
    EXPECT_EQ(host.preferences().GetInt(K::CountRateGame), 5);
    ASSERT_TRUE(MenuStart(6));
    EXPECT_TRUE(panels.panelRateGame->activeSelf());
    EXPECT_EQ(host.preferences().GetInt(K::CountRateGame), 0);
    const int before = clicks();
    ASSERT_TRUE(host.Press("Canvas/PanelRateGame/ButtonLater"));
    host.RunGameSeconds(0.6);
    EXPECT_FALSE(panels.panelRateGame->activeSelf());
    // The key stays empty after Later, and that is what lets the prompt return once the counter
    // reaches six again.
    EXPECT_EQ(host.preferences().GetString(K::RateGame), "");
    EXPECT_EQ(clicks() - before, 2);  // the panel's close and the control's own
    EXPECT_TRUE(host.urls().opened().empty());
    EXPECT_FALSE(MenuStart(5));
    EXPECT_TRUE(MenuStart(6));
}

TEST_F(Store, NeverAndRateStopThePromptForGoodHoweverHighTheCounterGrows) {
    struct Case {
        const char* control;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"ButtonNever", {}},
        {"ButtonRate", {"market://details?id=" + std::string(StoreSettings::kThisGame)}},
    };
    for (const Case& c : cases) {
        // The case before stored OK here, which would keep the prompt from opening at all.
        host.preferences().SetString(K::RateGame, "");
        const size_t openedBefore = host.urls().opened().size();
        ASSERT_TRUE(MenuStart(6)) << c.control;
        ASSERT_TRUE(host.Press(std::string("Canvas/PanelRateGame/") + c.control));
        host.RunGameSeconds(0.6);
        EXPECT_FALSE(panels.panelRateGame->activeSelf()) << c.control;
        EXPECT_EQ(host.preferences().GetString(K::RateGame), "OK") << c.control;
        // Takes only the addresses opened by this case, as the host's list keeps growing across
        // cases.
        const std::vector<std::string> opened(host.urls().opened().begin() + openedBefore, host.urls().opened().end());
        EXPECT_EQ(opened, c.opened) << c.control;
        EXPECT_FALSE(MenuStart(6)) << c.control;
        EXPECT_FALSE(MenuStart(250)) << c.control;
        // A stopped prompt does not reset the counter either: 250 stays 250.
        EXPECT_EQ(host.preferences().GetInt(K::CountRateGame), 250) << c.control;
    }
}

TEST_F(Store, StoreLinksOutsideTheTableOpenNothingAndOnlyTheMenusOnePlaysItsClick) {
    struct Case {
        int id;
        std::string opened;  // empty: nothing
    };
    // The table's ids run from 0 to 71, so -1 and 72 are the nearest ids outside it and 0 and 71
    // its two ends.
    const Case cases[] = {
        {-1, ""}, {72, ""}, {0, kFirstGame}, {71, "market://details?id=" + std::string(StoreSettings::kMoreGames[71])}};
    for (const Case& c : cases) {
        const size_t opened = host.urls().opened().size();
        int before = clicks();
        StoreLinks::LinkToGooglePlay(c.id);
        host.RunFrame();
        // The click is expected for ids outside the table as well, so it cannot depend on a page
        // being opened.
        EXPECT_EQ(clicks() - before, 1) << c.id;
        before = clicks();
        PopupAds::LinkToGooglePlay(c.id);
        host.RunFrame();
        EXPECT_EQ(clicks() - before, 0) << c.id;
        const auto& urls = host.urls().opened();
        if (c.opened.empty()) {
            EXPECT_EQ(urls.size(), opened) << c.id;
        } else {
            // Two more, because both functions were called with the same id and each opens the
            // page once.
            ASSERT_EQ(urls.size(), opened + 2) << c.id;
            EXPECT_EQ(urls[opened], c.opened);
            EXPECT_EQ(urls[opened + 1], c.opened);
        }
    }
}

TEST_F(Store, ThePopupShowsGame42FirstThenEachNextOnePastTheLastAndSkips18) {
    std::vector<int> shown;
    // Fifty visits cover one whole round and a little more: 30 games from 42 to 71, then 19 from 0
    // to 19 without 18, then game 20.
    for (int visit = 0; visit < 50; ++visit) {
        // Each load builds a new popup, so the place in the rotation can only come from the stored
        // preference.
        Load();
        panels.popupAds->SetActive(true);  // where the scene shows it
        host.RunFrame();
        shown.push_back(panels.popupAds->GetComponent<PopupAds>()->shownGame());
    }
    std::vector<int> want;
    for (int g = 42; g <= 71; ++g) want.push_back(g);
    for (int g = 0; g <= 19; ++g)
        if (g != 18) want.push_back(g);
    want.push_back(20);
    EXPECT_EQ(shown, want);
    EXPECT_EQ(panels.popupAds->GetComponent<Image>()->sprite, "");  // the dim carries no sprite
    EXPECT_EQ(host.Find("Canvas/PopupAds/Cover")->GetComponent<Image>()->sprite, "cover/20");
    ASSERT_TRUE(host.Press("Canvas/PopupAds/ButtonLinkToGooglePlay"));
    host.RunFrame();
    EXPECT_EQ(host.urls().opened().back(), "market://details?id=" + std::string(StoreSettings::kMoreGames[20]));
    // A popup never shown in a visit does not move the rotation.
    Load();
    Load();
    // The key holds the game to show next: the last visit showed 20 and left 21, and two loads
    // with the popup hidden keep it there.
    EXPECT_EQ(host.preferences().GetInt(K::IDGamePopupAds), 21);
}

TEST_F(Store, TheMoreGamesPanelListsItsGamesTwoToARowAndEachOpensItsPage) {
    // The panel starts hidden; its rows and covers are checked only after it has been active for a
    // frame.
    panels.panelMoreGame->SetActive(true);
    host.RunFrame();
    GameObject* list = host.Find("Canvas/PanelMoreGame/List");
    ASSERT_EQ(list->childCount(), StorePanels::kMoreGamesShown / 2);
    for (int r = 0; r < list->childCount(); ++r) {
        GameObject* row = list->GetChild(r);
        ASSERT_EQ(row->childCount(), 2) << r;
        EXPECT_EQ(row->GetChild(0)->name(), "Game" + std::to_string(2 * r));
        EXPECT_EQ(row->GetChild(1)->name(), "Game" + std::to_string(2 * r + 1));
        // The order among children alone would not prove the order on screen, so the positions are
        // compared too.
        EXPECT_LT(row->GetChild(0)->transform().anchoredPosition().x,
                  row->GetChild(1)->transform().anchoredPosition().x);
    }
    ASSERT_TRUE(host.Press("Canvas/PanelMoreGame/List/Row1/Game3"));
    host.RunFrame();
    EXPECT_EQ(host.urls().opened().back(), "market://details?id=" + std::string(StoreSettings::kMoreGames[3]));

    // The arrows page through the whole table, wrapping at both ends.
    auto page = [&] { return host.Find("Canvas/PanelMoreGame/Page")->GetComponent<Text>()->text; };
    auto cover = [&](const char* entry) {
        return host.Find(std::string("Canvas/PanelMoreGame/List/") + entry)->GetComponent<Image>()->sprite;
    };
    EXPECT_EQ(page(), "1 / 9");
    // With 8 entries a page, the 72 games fill 9 pages, and entry e on page p (counted from 0)
    // shows game 8 * p + e. On the last page the first entry is 8 * 8 = 64 and the third is 66.
    // The steps run in order, each starting from the page the one before left.
    struct Step {
        const char* arrow;
        const char* page;
        const char* firstCover;
        int thirdEntryGame;
    };
    const Step steps[] = {{"ButtonNextPage", "2 / 9", "cover/8", 10},
                          {"ButtonPreviousPage", "1 / 9", "cover/0", 2},
                          {"ButtonPreviousPage", "9 / 9", "cover/64", 66},
                          {"ButtonNextPage", "1 / 9", "cover/0", 2}};
    for (const Step& s : steps) {
        ASSERT_TRUE(host.Press(std::string("Canvas/PanelMoreGame/") + s.arrow)) << s.page;
        host.RunFrame();
        EXPECT_EQ(page(), s.page);
        EXPECT_EQ(cover("Row0/Game0"), s.firstCover) << s.page;
        // The entry keeps its name Game2 on all pages, while the game it opens has to follow the
        // page: 10 on the second, 66 on the last.
        ASSERT_TRUE(host.Press("Canvas/PanelMoreGame/List/Row1/Game2"));
        host.RunFrame();
        EXPECT_EQ(host.urls().opened().back(),
                  "market://details?id=" + std::string(StoreSettings::kMoreGames[s.thirdEntryGame]))
            << s.page;
    }
}

TEST(SortPopupMoreGame, FiveEntriesInThreeRowsEndAsTwoTwoAndOneInTheOrderFound) {
    HeadlessHost host;
    GameObject* list = host.engine().CreateObject("List");
    // Read row by row this is a, b, c, d, e. Filling the rows again two at a time moves c down to
    // the second row and e stays alone in the third.
    const std::vector<std::vector<std::string>> start = {{"a", "b", "c"}, {"d"}, {"e"}};
    for (size_t r = 0; r < start.size(); ++r) {
        GameObject* row = host.engine().CreateObject("Row" + std::to_string(r), list);
        for (const std::string& name : start[r]) host.engine().CreateObject(name, row);
    }
    // Added once the rows and entries exist, since they are what it arranges in the frame that
    // follows.
    list->AddComponent<SortPopupMoreGame>();
    host.RunFrame();
    std::vector<std::vector<std::string>> rows;
    for (GameObject* row : list->children()) {
        rows.emplace_back();
        for (GameObject* e : row->children()) rows.back().push_back(e->name());
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}, {"e"}}));
    // Part of the message expected further down, so a list with enough rows must not log it.
    EXPECT_FALSE(host.LogContains("rows for"));

    // Too few rows: the entries left over stay outside the rows, and the log says so.
    GameObject* tight = host.engine().CreateObject("Tight");
    // One row holds two entries, so the third of these has no place.
    GameObject* only = host.engine().CreateObject("Row", tight);
    for (const char* name : {"a", "b", "c"}) host.engine().CreateObject(name, only);
    tight->AddComponent<SortPopupMoreGame>();
    host.RunFrame();
    EXPECT_EQ(only->childCount(), 2);
    // The row itself and the one entry left over, which now sits beside it under the list.
    EXPECT_EQ(tight->childCount(), 2);
    EXPECT_TRUE(host.LogContains("The more-games panel has 1 rows for 3 entries"));
}

TEST(MoreGamesPager, ALastPageShowsOnlyTheGamesLeftAndHidesTheRest) {
    HeadlessHost host;
    GameObject* panel = host.engine().CreateObject("Panel");
    auto* pager = panel->AddComponent<MoreGamesPager>();
    // 19 games at 8 a page need 3 pages, the last with 19 - 16 = 3 games.
    pager->gameCount = 19;
    for (int i = 0; i < 8; ++i) {
        GameObject* entry = host.engine().CreateObject("Game" + std::to_string(i), panel);
        entry->AddComponent<Image>();
        pager->entries.push_back(entry);
    }
    // The game count and the entries are set before this frame, the first in which the pager runs.
    host.RunFrame();
    EXPECT_EQ(pager->PageCount(), 3);
    // Going back from the first page wraps to the last, which is index 2.
    pager->ButtonPreviousPage();
    EXPECT_EQ(pager->page, 2);
    for (int i = 0; i < 8; ++i) {
        // Entries 0 to 2 show games 16 to 18. Entry 3 would be game 19, past the last one, so it
        // and those after it report -1 and are hidden.
        EXPECT_EQ(pager->GameAt(i), i < 3 ? 16 + i : -1) << i;
        EXPECT_EQ(pager->entries[i]->activeSelf(), i < 3) << i;
    }
    EXPECT_EQ(pager->entries[2]->GetComponent<Image>()->sprite, "cover/18");
    pager->ButtonNextPage();
    EXPECT_EQ(pager->GameAt(7), 7);
    // Going forward wraps to the first page, where entries hidden on the short page must be
    // switched on again.
    EXPECT_TRUE(pager->entries[7]->activeSelf());
}
