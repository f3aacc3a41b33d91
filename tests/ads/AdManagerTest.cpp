#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/CheckButtonAd.h"
#include "ads/RewardNotice.h"
#include "frontend/MainMenu.h"
#include "hosts/headless/HeadlessHost.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "scenes/GameScenes.h"

using namespace vex;
using K = StoredKeys;

namespace {

// A fresh game on the headless host, opened on one scene.
struct Game {
    HeadlessHost host;

    void Open(const char* scene) {
        GameScenes::Register(host.engine());
        host.preferences().SetInt(K::Energy, 10);
        host.preferences().SetString(K::FirstElo, "OK");
        host.preferences().SetString(K::FirstPlayername, "OK");
        host.LoadScene(scene);
    }
    int energy() { return host.preferences().GetInt(K::Energy); }
    bool ready() { return host.preferences().GetString(K::RequestRewardAds) == "OK"; }
    double now() { return Time::time(); }
    bool noticeShown() {
        GameObject* g = host.Find("Canvas/PanelRewardAd");
        return g && g->activeInHierarchy();
    }
};

}  // namespace

TEST(Ads, ShowWithNothingToShowDoesNothing) {
    struct Case {
        const char* name;
        bool fill;
        bool showFirst;  // the loaded one was shown already, so it cannot be shown again
    };
    for (const Case c : {Case{"no fill", false, false}, Case{"already shown", true, true}}) {
        Game g;
        HeadlessHost& host = g.host;
        host.ads().fill = c.fill;
        g.Open("MainMenu");
        host.RunGameSeconds(0.5);
        if (c.showFirst) {
            // Shown for a match: nothing new is loaded after it.
            host.preferences().SetInt(K::VideoAdRewarded, K::RewardContinue);
            AdManager::Instance->ShowRewardAdNormal();
            host.RunGameSeconds(1.5);
        }
        const int before = g.energy(), shows = host.ads().showCount();
        host.log().Clear();
        MainMenu::Instance->WatchAdToGetEnergy();
        host.RunGameSeconds(2);
        EXPECT_EQ(host.ads().showCount(), shows) << c.name;
        EXPECT_EQ(g.energy(), before) << c.name;
        EXPECT_FALSE(g.ready()) << c.name;
        EXPECT_FALSE(host.log().Contains("Rewarded ad full screen content")) << c.name;
        EXPECT_EQ(host.ads().loadCount(), 1) << c.name;
    }
}

TEST(Ads, AFailedLoadSaysWhyAndWaitsForTheNextRequest) {
    Game g;
    HeadlessHost& host = g.host;
    host.ads().fill = false;
    host.ads().loadError = "No fill";
    g.Open("MainMenu");
    host.RunGameSeconds(3);
    EXPECT_TRUE(host.log().Contains("Rewarded ad failed to load an ad with error : No fill"));
    EXPECT_EQ(host.ads().loadCount(), 1);  // no retry of its own
    host.ads().fill = true;
    AdManager::Instance->RequestRewardAdNormal();
    host.RunGameSeconds(0.2);
    EXPECT_TRUE(g.ready());
}

// Either way the viewer leaves it, an advertisement asked for from the menu grants 3 energy one
// second of game time after it closed, shows it on the menu and in the notice, and loads the next.
TEST(Ads, FromTheMenuAClosedAdvertisementGrantsThreeEnergyOneSecondLater) {
    for (bool watchedToTheEnd : {false, true}) {
        Game g;
        HeadlessHost& host = g.host;
        host.ads().autoClose = false;
        g.Open("MainMenu");
        host.RunGameSeconds(2.5);
        ASSERT_TRUE(g.ready());
        EXPECT_FALSE(g.noticeShown());
        ASSERT_TRUE(RewardNotice::Instance);  // registered by the menu, hidden again
        MainMenu::Instance->WatchAdToGetEnergy();
        host.RunGameSeconds(3);
        EXPECT_TRUE(host.ads().lastShowRewarded());
        EXPECT_EQ(g.energy(), 10);
        host.ads().CloseShowing(watchedToTheEnd);
        host.RunFrame();  // the close arrives between frames
        const double closed = g.now();
        host.RunUntil([&] { return g.energy() != 10; });
        EXPECT_NEAR(g.now() - closed, 1.0, 1.0 / 60 + 1e-6) << watchedToTheEnd;
        EXPECT_EQ(g.energy(), 13);
        EXPECT_EQ(MainMenu::Instance->ticketText->text, "13");
        EXPECT_TRUE(g.noticeShown());
        EXPECT_EQ(host.Find("Canvas/PanelRewardAd/Text")->GetComponent<Text>()->text, "3 ENERGIES");
        EXPECT_EQ(host.ads().loadCount(), 2);
        EXPECT_EQ(host.log().Contains("Rewarded ad rewarded the user. Type: Reward, amount: 1."), watchedToTheEnd);
        // No cap: the next one adds three more.
        host.RunGameSeconds(0.3);
        ASSERT_TRUE(host.Press("Canvas/PanelRewardAd/ButtonOk"));
        host.RunGameSeconds(0.6);
        EXPECT_FALSE(g.noticeShown());
        MainMenu::Instance->WatchAdToGetEnergy();
        host.ads().CloseShowing(true);
        host.RunGameSeconds(1.2);
        EXPECT_EQ(g.energy(), 16);
    }
}

// The menu's own control, as a player reaches it: the energy panel's watch control takes a press
// only with an advertisement ready, and a showing from it pays 3 energy with the notice.
TEST(Ads, TheEnergyPanelsControlOffersTheAdvertisementOnlyWhenOneIsReady) {
    for (bool fill : {true, false}) {
        Game g;
        HeadlessHost& host = g.host;
        host.ads().fill = fill;
        g.Open("MainMenu");
        host.RunGameSeconds(2.5);  // the fade-in
        ASSERT_TRUE(host.Press("Canvas/ButtonEnergy"));
        host.RunGameSeconds(0.5);
        EXPECT_EQ(host.Press("Canvas/PanelEnergy/ButtonWatchAd"), fill);
        host.RunGameSeconds(1.5);
        EXPECT_EQ(g.energy(), fill ? 13 : 10) << fill;
        EXPECT_EQ(g.noticeShown(), fill) << fill;
    }
}

TEST(Ads, EveryStepOfAShowingGoesToTheLog) {
    Game g;
    HeadlessHost& host = g.host;
    g.Open("MainMenu");
    host.RunGameSeconds(0.5);
    MainMenu::Instance->WatchAdToGetEnergy();
    host.RunGameSeconds(1.5);
    const std::vector<std::string> expected = {
        "Loading the rewarded ad.",
        "Rewarded ad loaded with response : test advertisement 1 for unit " +
            std::string(AdManager::m_RewardAdIdNormal),
        "Rewarded ad full screen content opened.",
        "Rewarded ad recorded an impression.",
        "Rewarded ad paid 12000 USD.",
        "Rewarded ad rewarded the user. Type: Reward, amount: 1.",
        "Rewarded ad full screen content closed.",
        "Loading the rewarded ad.",
        "Rewarded ad loaded with response : test advertisement 2 for unit " +
            std::string(AdManager::m_RewardAdIdNormal),
    };
    std::vector<std::string> seen;
    for (const auto& line : host.log().lines())
        if (line.text.rfind("Rewarded ad", 0) == 0 || line.text.rfind("Loading the rewarded", 0) == 0)
            seen.push_back(line.text);
    EXPECT_EQ(seen, expected);

    host.ads().FailNextShow("The page is hidden");
    host.RunGameSeconds(0.2);
    MainMenu::Instance->WatchAdToGetEnergy();
    host.RunGameSeconds(1.5);
    EXPECT_TRUE(host.log().Contains("Rewarded ad failed to open full screen content with error : The page is hidden"));
    EXPECT_EQ(g.energy(), 13);  // a showing that never opened grants nothing
}

TEST(Ads, ARequestWhileOneIsLoadingAsksForNoSecond) {
    Game g;
    HeadlessHost& host = g.host;
    g.Open("MainMenu");
    host.RunFrame();  // the menu asked; the answer comes between frames
    AdManager::Instance->RequestRewardAdNormal();
    host.RunGameSeconds(0.5);
    EXPECT_EQ(host.ads().loadCount(), 1);
    EXPECT_TRUE(g.ready());
}

TEST(Ads, FromAMatchNothingIsGrantedAndNothingMoreIsLoaded) {
    Game g;
    HeadlessHost& host = g.host;
    g.Open("GameplayOffline");
    host.RunGameSeconds(0.5);
    ASSERT_TRUE(g.ready());
    GameManager::Instance->WatchAdToContinue();
    host.RunGameSeconds(3);
    EXPECT_EQ(host.ads().showCount(), 1);
    // Shown without a reward: the page then promises none.
    EXPECT_FALSE(host.ads().lastShowRewarded());
    EXPECT_FALSE(host.log().Contains("Rewarded ad rewarded the user"));
    EXPECT_EQ(g.energy(), 10);
    EXPECT_EQ(host.ads().loadCount(), 1);
    EXPECT_FALSE(g.ready());
}

// A button that offers the advertisement takes presses within 0.3 s of one being ready and stops
// within 0.3 s of its showing; the redraw happens only when that changes, and the light follows.
TEST(Ads, ButtonsFollowTheAdvertisementWithinThreeTenthsOfASecond) {
    Game g;
    HeadlessHost& host = g.host;
    host.ads().autoClose = false;
    g.Open("MainMenu");
    GameObject* offer = host.engine().CreateObject("Offer");
    Button* button = offer->AddComponent<Button>();
    offer->AddComponent<Image>();
    auto* check = offer->AddComponent<CheckButtonAd>();
    Image* light = host.engine().CreateObject("Light", offer)->AddComponent<Image>();
    check->statusRewardAd = light;
    button->interactable = false;

    host.RunUntil([] { return AdManager::rewardedAd != 0; });
    const double loaded = g.now();
    host.RunUntil([&] { return button->interactable; });
    EXPECT_LE(g.now() - loaded, 0.3 + 1e-6);
    host.RunGameSeconds(0.25);
    EXPECT_EQ(light->color, check->greenColor);
    const int redraws = button->refreshCount;
    host.RunGameSeconds(2);
    EXPECT_EQ(button->refreshCount, redraws);  // no change, no redraw

    MainMenu::Instance->WatchAdToGetEnergy();
    host.RunFrame();
    const double shown = g.now();
    host.RunUntil([&] { return !button->interactable; });
    EXPECT_LE(g.now() - shown, 0.3 + 1e-6);
    EXPECT_EQ(button->refreshCount, redraws + 1);
    host.RunGameSeconds(0.25);
    EXPECT_EQ(light->color, check->redColor);
    EXPECT_EQ(offer->GetComponent<Image>()->color, CheckButtonAd::kOffTint);
}

TEST(Ads, TheEndPanelsContinueControlIsOffWithoutAnAdvertisement) {
    Game g;
    HeadlessHost& host = g.host;
    host.ads().fill = false;
    g.Open("GameplayOffline");
    host.RunGameSeconds(2);
    GameObject* cont = host.Find("Canvas/EndGame/ButtonContinue");
    ASSERT_TRUE(cont);
    ASSERT_TRUE(cont->GetComponent<CheckButtonAd>());
    EXPECT_FALSE(cont->GetComponent<Button>()->interactable);
}

TEST(Ads, AReloadedMenuMakesNoSecondController) {
    Game g;
    HeadlessHost& host = g.host;
    g.Open("MainMenu");
    host.RunGameSeconds(0.5);
    ASSERT_TRUE(g.ready());
    const uint32_t id = AdManager::Instance->instanceId();
    const AdsSdk::AdId ad = AdManager::rewardedAd;
    host.engine().LoadScene("MainMenu");
    host.RunFrame();         // the load happens at the end of this frame
    EXPECT_TRUE(g.ready());  // the copy removed itself before clearing the flag
    host.RunGameSeconds(0.5);
    EXPECT_EQ(host.FindObjectsOfType<AdManager>().size(), 1u);
    EXPECT_EQ(AdManager::Instance->instanceId(), id);
    EXPECT_EQ(AdManager::rewardedAd, ad);
    EXPECT_EQ(host.ads().loadCount(), 1);  // the loaded one can still be shown: kept
    EXPECT_EQ(host.ads().initializeCount(), 1);
}

TEST(Ads, ThePauseRoutineHoldsTheGameWhileTheApplicationIsPaused) {
    Game g;
    HeadlessHost& host = g.host;
    g.Open("MainMenu");
    host.RunFrames(2);
    host.engine().Pause();
    AdManager::Instance->StartPause();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    host.RunFrames(5);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    host.engine().Resume();
    host.RunFrame();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(host.log().Contains("Inside PauseGame()"));
    EXPECT_TRUE(host.log().Contains("Done with my pause"));
    host.engine().Quit();
    EXPECT_EQ(host.preferences().GetString(K::RequestRewardAds), "");
}
