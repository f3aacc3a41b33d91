// The labels of the online scene and the matchmaking request, on one headless client.
#include <gtest/gtest.h>

#include "cards/GameplayManager.h"
#include "hosts/headless/FrameDelayTransport.h"
#include "hosts/headless/HeadlessHost.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "online/ConnectAndJoinRandomRoom.h"
#include "online/MatchNetworkOnline.h"
#include "online/NetworkService.h"
#include "online/ShowStatusNetwork.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "platform/network/InProcessTransport.h"
#include "scenes/GameScenes.h"
#include "server/core/InProcessRoomServer.h"

namespace vex {
namespace {

// One client of the online scene. The game type is stored, the network installed and the scenes
// registered before LoadScene, so that all three are in place when the scene starts.
struct OnlineScene {
    HeadlessHost host;
    explicit OnlineScene(NetworkService::TransportFactory factory = nullptr) {
        host.preferences().SetInt(StoredKeys::TypeGame, StoredKeys::OnlineRandom);
        // An empty factory installs nothing, which is how a test gets a host without a network.
        if (factory) NetworkService::Install(host.engine(), std::move(factory));
        GameScenes::Register(host.engine());
        host.LoadScene("GameplayOnline");
    }
    std::string Label(const char* path) { return host.Find(path)->GetComponent<Text>()->text; }
};

TEST(OnlineStatus, TheConnectionLabelSplitsTheStateIntoWordsWithMovingDots) {
    // A space goes in front of each capital, the first one too, hence the leading space in the
    // labels below.
    EXPECT_EQ(ShowStatusNetwork::SpaceWords("ConnectingToMasterServer"), " Connecting To Master Server");
    OnlineScene scene;  // a host without a network: the state stays Disconnected
    struct Case {
        double at;
        const char* text;
    };
    // The times must rise, since one scene runs on through the cases: one dot at 0.5 s, three at
    // 1.0 s, none by 1.4 s.
    for (const Case c : {Case{0.5, " Disconnected ."}, Case{1.0, " Disconnected . . ."}, Case{1.4, " Disconnected"}}) {
        // The margin covers rounding in the clock: a sum of frame times a hair under 0.5 would
        // otherwise cost one more frame.
        scene.host.RunUntil([&] { return scene.host.engine().clock().timeSinceLevelLoad() >= c.at - 1e-6; });
        EXPECT_EQ(scene.Label("GameUI/StatusNetwork/Text"), c.text) << "at " << c.at << " s";
    }
    EXPECT_TRUE(scene.host.LogContains("this host provides no network"));
    EXPECT_EQ(GameManager::Instance->statusGame, GameManager::StatusGame::Nothing);
}

TEST(OnlineStatus, TheFrameRateSettlesAtSixtyAndPingIsShown) {
    OnlineScene scene;
    scene.host.RunSeconds(5);
    EXPECT_EQ(scene.Label("NetworkStatus/FPS"), "FPS: 60");
    EXPECT_EQ(scene.Label("NetworkStatus/Ping"), "PING: 0");
}

// Alone in the room, the player sees their own seat: their logo and their name beside it; one who
// never gave a name (a link straight into a room) sees YOU, never an icon without a name.
TEST(OnlineStatus, WhileSearchingTheOwnSeatShowsThePlayersName) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    for (const Case c : {Case{"ROSA", "ROSA"}, Case{"", "YOU"}}) {
        SCOPED_TRACE(std::string("stored name \"") + c.stored + "\"");
        server::InProcessRoomServer server;
        server.Core().SetLog([](std::string_view) {});
        OnlineScene scene([&] { return std::make_unique<net::InProcessTransport>(server); });
        scene.host.preferences().SetString(StoredKeys::NamePlayer, c.stored);
        for (int f = 0; f < 120; ++f) {
            server.Advance(scene.host.engine().clock().unscaledTime());
            scene.host.RunFrame();
        }
        ASSERT_EQ(GameManager::Instance->statusGame, GameManager::StatusGame::SearchingForPlayer);
        GameObject* seat = GameplayManager::Instance->listNamePlayerOnline4PlayersUI->GetChild(0);
        ASSERT_TRUE(seat->activeInHierarchy());
        EXPECT_EQ(seat->FindChild("Name")->GetComponent<Text>()->text, c.shown);
        EXPECT_EQ(seat->FindChild("Icon")->GetComponent<Image>()->sprite, GameplayManager::Instance->myLogo);
    }
}

TEST(OnlineStatus, TheClientAsksForARoomOfItsModeAndSearchesInIt) {
    // Declared before the scene and so destroyed after it, because the scene's factory holds a
    // reference to it.
    server::InProcessRoomServer server;
    server.Core().SetLog([](std::string_view) {});
    OnlineScene scene([&] { return std::make_unique<net::InProcessTransport>(server); });
    // The game version ends in the scene's index, so the index is looked up rather than fixed:
    // index 3 would give 1.3.
    const int index = [&] {
        for (int i = 0; i < scene.host.engine().sceneCount(); ++i)
            if (scene.host.engine().SceneNameAt(i) == "GameplayOnline") return i;
        return -1;
    }();
    for (int f = 0; f < 120; ++f) {
        // The server is moved to the client's time before each frame, which keeps both in step;
        // 120 frames are 2 s.
        server.Advance(scene.host.engine().clock().unscaledTime());
        scene.host.RunFrame();
    }
    auto* matchmaking = scene.host.FindObjectOfType<ConnectAndJoinRandomRoom>();
    EXPECT_EQ(matchmaking->GameVersion(), "1." + std::to_string(index));
    EXPECT_EQ(scene.host.preferences().GetString(StoredKeys::ModeGame2), "VexoluneTypeGame2SizeRoom4");
    EXPECT_EQ(matchmaking->sizeRoom, 4);
    EXPECT_EQ(GameManager::Instance->statusGame, GameManager::StatusGame::SearchingForPlayer);
    const std::string search = scene.Label("GameUI/StatusNetwork/Text");
    // The search may match at position 0 only, so this checks how the label begins and leaves the
    // rest of it open.
    EXPECT_EQ(search.rfind("SEARCHING FOR PLAYER [1/4]", 0), 0u) << search;
    // 67.9 s is one minute and 7.9 s; the fraction is dropped, not rounded up to 8.
    EXPECT_EQ(MatchNetworkOnline::SearchClock(67.9f), "01:07");
    EXPECT_EQ(server.Core().Stats().rooms, 1u);
}

// Leaving closes the scene's connection; playing again opens a new one and searches again.
TEST(OnlineStatus, LeavingClosesTheConnectionAndPlayingAgainSearchesAgain) {
    server::InProcessRoomServer server;
    server.Core().SetLog([](std::string_view) {});
    OnlineScene scene([&] { return std::make_unique<net::InProcessTransport>(server); });
    auto run = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            server.Advance(scene.host.engine().clock().unscaledTime());
            scene.host.RunFrame();
        }
    };
    run(60);
    ASSERT_EQ(server.Core().Stats().connections, 1u);
    GameManager::Instance->RestartOrNextLevelGame();
    run(60);
    EXPECT_EQ(scene.host.engine().activeSceneName(), "GameplayOnline");
    EXPECT_EQ(server.Core().Stats().connections, 1u);  // the old one closed, the new one open
    // Still one room: the first went with its connection, and the second search opened its own.
    EXPECT_EQ(server.Core().Stats().rooms, 1u);
    EXPECT_EQ(GameManager::Instance->statusGame, GameManager::StatusGame::SearchingForPlayer);
    GameManager::Instance->ExitGame();
    run(30);
    EXPECT_EQ(scene.host.engine().activeSceneName(), "MainMenu");
    EXPECT_EQ(server.Core().Stats().connections, 0u);
    EXPECT_EQ(server.Core().Stats().rooms, 0u);
}

// The connection goes (a cable pulled: nothing comes back) during the search: the client's silence
// timeout ends the search with "Network error!", the clock stops and the exit leads to the menu
// and gives back the energy unit.
TEST(OnlineStatus, AConnectionLostDuringTheSearchEndsItWithNetworkErrorAndTheWayBack) {
    server::InProcessRoomServer server;
    server.Core().SetLog([](std::string_view) {});
    FrameDelayTransport* link = nullptr;
    bool cut = false;
    OnlineScene scene([&] {
        auto t = std::make_unique<FrameDelayTransport>(std::make_unique<net::InProcessTransport>(server), 1, 0, 0);
        t->incomingFault = [&](std::string_view) { return cut ? -1 : 0; };
        link = t.get();
        return std::unique_ptr<net::Transport>(std::move(t));
    });
    scene.host.preferences().SetInt(StoredKeys::Energy, 4);
    scene.host.preferences().SetInt(StoredKeys::EnergyOfEntry, 1);   // the menu spent one to enter
    scene.host.preferences().SetString(StoredKeys::FirstElo, "OK");  // no first-run values in the menu
    auto run = [&](double seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            server.Advance(scene.host.engine().clock().unscaledTime());
            if (link) link->AdvanceFrame();
            scene.host.RunFrame();
        }
    };
    run(3);
    ASSERT_EQ(GameManager::Instance->statusGame, GameManager::StatusGame::SearchingForPlayer);
    EXPECT_EQ(scene.Label("GameUI/StatusNetwork/Text").rfind("SEARCHING FOR PLAYER [1/4]", 0), 0u);
    cut = true;
    run(20);  // past the client's 15 s of silence
    EXPECT_EQ(scene.Label("GameUI/StatusNetwork/Text"), "Network error!");
    const std::string clock = scene.Label("GameUI/TimeSearching/Text");
    run(2);
    EXPECT_EQ(scene.Label("GameUI/TimeSearching/Text"), clock);
    EXPECT_EQ(scene.Label("GameUI/StatusNetwork/Text"), "Network error!");
    ASSERT_TRUE(scene.host.Press("GameUI/ButtonExitGame"));
    link = nullptr;  // the scene's connection goes with it
    run(0.5);
    EXPECT_EQ(scene.host.engine().activeSceneName(), "MainMenu");
    EXPECT_EQ(scene.host.preferences().GetInt(StoredKeys::Energy), 5);
}

}  // namespace
}  // namespace vex
