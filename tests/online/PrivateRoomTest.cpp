// Private rooms: the code, the panels of the private scene and joining by exact code and seat count,
// on headless clients and one in-process room core, on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "hosts/headless/HeadlessHost.h"
#include "keys/StoredKeys.h"
#include "match/GameManager.h"
#include "online/ConnectAndJoinPrivateRoom.h"
#include "online/NetworkService.h"
#include "online/OnlineSession.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "platform/network/InProcessTransport.h"
#include "scenes/GameScenes.h"
#include "server/core/InProcessRoomServer.h"

namespace vex {
namespace {

// The expected codes follow from putting code unit i into place i mod 6, joining units that share
// a place by exclusive or, and taking the remainder by 62 as an index into digits, capitals, then
// small letters. In "abcdefgh" the first place gets 97 xor 103 = 6, so '6', and the second 98 xor
// 104 = 10, so 'A'; the third holds 99 alone, and 99 mod 62 = 37 is 'b'.
TEST(PrivateRoom, HashFoldsTheCodeUnitsIntoSixCharacters) {
    struct Case {
        const char* text;
        const char* code;
    };
    // A place without a unit stays 0, hence the zeros after "abc". Equal units cancel out, so the
    // seventh 'a' turns the first place back to 0. The surrogates 55357 and 56832 leave 53 and 40,
    // which are 'r' and 'e'.
    for (const Case c : {Case{"abc", "Zab000"}, Case{"abcdefgh", "6Abcde"}, Case{"", "000000"}, Case{"aa", "ZZ0000"},
                         Case{"aaaaaaa", "0ZZZZZ"},
                         // One code unit of U+00E9 (233 mod 62 = 47), two of U+1F600 (a surrogate pair).
                         Case{"\xC3\xA9", "l00000"}, Case{"\xF0\x9F\x98\x80", "re0000"}})
        EXPECT_EQ(ConnectAndJoinPrivateRoom::Hash(c.text), c.code) << c.text;
}

TEST(PrivateRoom, SeedTextsFromTheSecureSourceGiveEveryCharacterOfTheAlphabet) {
    // One set for each place, because a place that reached only part of the alphabet would go
    // unnoticed in a common set.
    std::set<char> seen[6];
    std::set<std::string> codes;
    for (int i = 0; i < 2000; ++i) {
        std::string seed;
        ASSERT_TRUE(ConnectAndJoinPrivateRoom::SecureSeedText(&seed));
        const std::string code = ConnectAndJoinPrivateRoom::Hash(seed);
        // Stops the test before the loop below could index past the end of a shorter code.
        ASSERT_EQ(code.size(), 6u);
        for (size_t k = 0; k < 6; ++k) seen[k].insert(code[k]);
        codes.insert(code);
    }
    for (const auto& s : seen) EXPECT_EQ(s.size(), 62u);  // 2000 draws miss one of 62 with odds of ~1e-12
    // Six places of 62 characters give about 5.7e10 codes, so a repeat among 2000 even draws has
    // odds of roughly 4 in 100000.
    EXPECT_EQ(codes.size(), 2000u);
}

// One player of the private scene, its own engine, on the shared room core.
struct Friend {
    HeadlessHost host;
    Friend(server::InProcessRoomServer& server, int seats) {
        host.preferences().SetInt(StoredKeys::TypeGame, StoredKeys::OnlinePrivate);
        host.preferences().SetInt(StoredKeys::MaxPlayer, seats);
        host.preferences().SetString(StoredKeys::NamePlayer, "FRIEND");
        // The capture refers to the caller's server, not to the constructor's parameter, so the
        // factory can be called again for later connections as long as that server lives.
        NetworkService::Install(host.engine(), [&server] { return std::make_unique<net::InProcessTransport>(server); });
        GameScenes::Register(host.engine());
        host.LoadScene("GameplayOnlinePrivate");
    }
    // A missing object counts as hidden, and so does one whose parent is switched off.
    bool Shown(const char* path) {
        GameObject* g = host.Find(path);
        return g && g->activeInHierarchy();
    }
    std::string Label(const char* path) { return host.Find(path)->GetComponent<Text>()->text; }
    // Instance belongs to the current engine. After a frame of another friend that is the other's
    // engine, so it is switched before reading.
    GameManager::StatusGame Status() {
        host.engine().MakeCurrent();
        return GameManager::Instance->statusGame;
    }
    ConnectAndJoinPrivateRoom& Controller() { return *host.FindObjectOfType<ConnectAndJoinPrivateRoom>(); }
    // The client object is there even without a connection: the tests ask it for IsConnected
    // before the first attempt and after a refused one.
    net::NetworkClient& Client() {
        host.engine().MakeCurrent();
        return *OnlineSession::Instance->client();
    }
};

// The server is declared before the friends, so they are destroyed first and none outlives the
// server its factory refers to.
struct PrivateRooms : ::testing::Test {
    server::InProcessRoomServer server;
    std::vector<std::unique_ptr<Friend>> friends;
    PrivateRooms() {
        server.Core().SetLog([](std::string_view) {});
    }

    // The friends are held by pointer, so references returned earlier stay valid when the vector
    // grows.
    Friend& Add(int seats) {
        friends.push_back(std::make_unique<Friend>(server, seats));
        return *friends.back();
    }
    // Frames of every friend, one after the other, on one clock.
    void Run(double seconds) {
        // Adding one half rounds to the nearest frame, so a product a hair under a whole number
        // loses none; 0.1 s gives 6 frames.
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int f = 0; f < frames; ++f) {
            for (auto& p : friends) {
                // Friends added at the same moment have equal clocks, so the server gets the same
                // time from each of them within one round.
                server.Advance(p->host.engine().clock().unscaledTime());
                p->host.RunFrame();
            }
        }
    }
    // The first wait lets the choice panel appear, the second lets the client connect and open its
    // room. The code is read from the label, as a player would read it: "PASSWORD: Zab000" returns
    // "Zab000".
    std::string CreateRoom(Friend& creator) {
        Run(0.5);
        EXPECT_TRUE(creator.host.Press("GameUI/CreateOrJoinRoom/ButtonCreate"));
        Run(0.5);
        const std::string shown = creator.Label("GameUI/PasswordUI/Password");
        EXPECT_EQ(shown.rfind("PASSWORD: ", 0), 0u) << shown;
        return shown.substr(std::string("PASSWORD: ").size());
    }
    // Types the code into the join form and joins; true when the friend ended up in the room.
    bool Join(Friend& joiner, const std::string& code) {
        // The choice panel must be up already, so a caller first lets the scene run for a moment
        // and closes any error popup.
        EXPECT_TRUE(joiner.Shown("GameUI/CreateOrJoinRoom"));
        EXPECT_TRUE(joiner.host.Press("GameUI/CreateOrJoinRoom/ButtonJoin"));
        Run(0.1);
        EXPECT_TRUE(joiner.host.Type("GameUI/JoinRoom/InputCode", code));
        Run(0.1);
        EXPECT_TRUE(joiner.host.Press("GameUI/JoinRoom/ButtonConnect"));
        Run(1.0);
        return joiner.Client().InRoom();
    }
};

TEST_F(PrivateRooms, TheChoiceAppearsAfterAMomentAndTheCreatorShowsItsCodeAndServer) {
    Friend& creator = Add(2);
    // The panel is hidden at 0.43 s and shown at 0.46 s, which pins its delay between the two.
    creator.host.RunGameSeconds(0.43);
    EXPECT_FALSE(creator.Shown("GameUI/CreateOrJoinRoom"));
    EXPECT_FALSE(creator.Shown("GameUI/StatusNetwork"));
    creator.host.RunGameSeconds(0.03);
    EXPECT_TRUE(creator.Shown("GameUI/CreateOrJoinRoom"));
    EXPECT_EQ(creator.Controller().action, ConnectAndJoinPrivateRoom::Action::None);
    EXPECT_FALSE(creator.Client().IsConnected());  // nothing connects before the player chooses

    const std::string code = CreateRoom(creator);
    EXPECT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of(ConnectAndJoinPrivateRoom::kAlphabet), std::string::npos) << code;
    EXPECT_EQ(creator.Label("GameUI/PasswordUI/Server"), "SERVER: local");
    EXPECT_FALSE(creator.Shown("GameUI/CreateOrJoinRoom"));
    EXPECT_TRUE(creator.Shown("GameUI/StatusNetwork"));
    EXPECT_EQ(creator.host.preferences().GetString(StoredKeys::ModeGame2), "VexoluneTypeGame3SizeRoom2");
    // The code is appended to the mode and seat count, so the same code asked for with three seats
    // makes a different text.
    EXPECT_EQ(creator.host.preferences().GetString(StoredKeys::PasswordPrivateRoom),
              "VexoluneTypeGame3SizeRoom2Password: " + code);
    EXPECT_EQ(creator.Status(), GameManager::StatusGame::SearchingForPlayer);
    // The copy control hands the code to the system's clipboard.
    EXPECT_TRUE(creator.host.Press("GameUI/PasswordUI/ButtonCopy"));
    Run(0.1);
    EXPECT_EQ(creator.host.clipboard().copied(), std::vector<std::string>{code});
    EXPECT_EQ(creator.Label("GameUI/PasswordUI/ButtonCopy/Text"), "COPIED");

    // A second request while connected only changes what is asked for: no new room, the same connection.
    creator.Controller().ConnectToMasterClientToJoinRoom();
    creator.Controller().ConnectToMasterClientToCreateRoom();
    creator.Controller().ConnectToMasterClientToJoinRoom();
    Run(0.5);
    // The last of the three requests decides the action, while the client stays in the room it
    // created.
    EXPECT_EQ(creator.Controller().action, ConnectAndJoinPrivateRoom::Action::JoinRoom);
    EXPECT_TRUE(creator.Client().InRoom());
    EXPECT_EQ(server.Core().Stats().rooms, 1u);
    EXPECT_EQ(server.Core().Stats().connections, 1u);
}

TEST_F(PrivateRooms, OnlyTheExactCodeAndSeatCountFindTheRoomAndTheCodePanelStaysUntilItIsFull) {
    Friend& creator = Add(2);
    Friend& joiner = Add(2);
    Friend& threeSeats = Add(3);
    // This runs all three friends for a second, so the choice panels of the two joiners are up as
    // well.
    const std::string code = CreateRoom(creator);
    std::string otherCase = code;
    // Letters swap case and digits stay as they are: "Zab000" becomes "zAB000".
    for (char& ch : otherCase) ch = std::islower(ch) ? std::toupper(ch) : std::tolower(ch);
    if (otherCase == code) otherCase[0] = 'a';  // a code of digits only

    struct Miss {
        Friend* who;
        std::string typed;
        const char* what;
    };
    // Each miss differs from the right request in one respect only, so a failure points at the
    // part that was not compared.
    for (const Miss& m : {Miss{&joiner, otherCase, "other letter case"}, Miss{&joiner, code + " ", "trailing space"},
                          Miss{&threeSeats, code, "three seats for a room of two"}}) {
        EXPECT_FALSE(Join(*m.who, m.typed)) << m.what;
        EXPECT_TRUE(m.who->Shown("GameUI/ErrorPanel")) << m.what;
        EXPECT_TRUE(m.who->Shown("GameUI/CreateOrJoinRoom")) << m.what;
        EXPECT_FALSE(m.who->Shown("GameUI/StatusNetwork")) << m.what;
        // A refused join also drops the connection, so the next attempt starts from the choice
        // panel.
        EXPECT_FALSE(m.who->Client().IsConnected()) << m.what;
        EXPECT_TRUE(m.who->host.Press("GameUI/ErrorPanel/ButtonOk")) << m.what;
        Run(0.1);
        EXPECT_FALSE(m.who->Shown("GameUI/ErrorPanel")) << m.what;
        // The creator keeps waiting with its code on screen.
        EXPECT_TRUE(creator.Shown("GameUI/PasswordUI")) << m.what;
        EXPECT_EQ(creator.Status(), GameManager::StatusGame::SearchingForPlayer) << m.what;
    }

    // A new attempt connects afresh and, with the right code, takes the last seat.
    EXPECT_TRUE(Join(joiner, code));
    Run(1.0);
    EXPECT_FALSE(creator.Shown("GameUI/PasswordUI"));
    EXPECT_NE(creator.Status(), GameManager::StatusGame::SearchingForPlayer);
    EXPECT_NE(joiner.Status(), GameManager::StatusGame::SearchingForPlayer);
    // The refused attempts and the successful one opened no room of their own.
    EXPECT_EQ(server.Core().Stats().rooms, 1u);
}

// The join form says with how many seats it will join, and the friend whose menu says otherwise
// changes it there instead of failing with the right code; the code has one label everywhere.
TEST_F(PrivateRooms, TheJoinFormShowsItsSeatCountAndTheFriendChangesItThere) {
    Friend& creator = Add(2);
    Friend& joiner = Add(3);
    const std::string code = CreateRoom(creator);
    ASSERT_TRUE(joiner.host.Press("GameUI/CreateOrJoinRoom/ButtonJoin"));
    Run(0.1);
    EXPECT_EQ(joiner.Label("GameUI/JoinRoom/Title"), "PASSWORD: ");
    EXPECT_EQ(joiner.Label("GameUI/JoinRoom/Seats"), "SEATS: 3");
    ASSERT_TRUE(joiner.host.Press("GameUI/JoinRoom/ButtonSeats2"));
    Run(0.1);
    EXPECT_EQ(joiner.Label("GameUI/JoinRoom/Seats"), "SEATS: 2");
    ASSERT_TRUE(joiner.host.Type("GameUI/JoinRoom/InputCode", code));
    Run(0.1);
    ASSERT_TRUE(joiner.host.Press("GameUI/JoinRoom/ButtonConnect"));
    Run(2.0);
    EXPECT_TRUE(joiner.Client().InRoom());
    EXPECT_NE(joiner.Status(), GameManager::StatusGame::SearchingForPlayer);
    EXPECT_NE(creator.Status(), GameManager::StatusGame::SearchingForPlayer);
    EXPECT_EQ(joiner.host.preferences().GetInt(StoredKeys::MaxPlayer), 2);
}

// Walking codes from one address: after the server's limit of misses the popup says to wait, not
// to check the code.
TEST(PrivateRoomLimit, AFriendHeldBackByTheServerIsToldToWait) {
    server::ServerSettings settings;
    settings.maxFailedJoinsPerAddress = 2;
    server::InProcessRoomServer server(settings);
    server.Core().SetLog([](std::string_view) {});
    server.SetPeerAddress("203.0.113.9");
    Friend guesser(server, 2);
    auto run = [&](double seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            server.Advance(guesser.host.engine().clock().unscaledTime());
            guesser.host.RunFrame();
        }
    };
    run(0.5);
    for (const char* guess : {"AAAAAA", "BBBBBB", "CCCCCC"}) {
        if (guesser.Shown("GameUI/ErrorPanel")) {
            ASSERT_TRUE(guesser.host.Press("GameUI/ErrorPanel/ButtonOk"));
        }
        run(0.1);
        ASSERT_TRUE(guesser.host.Press("GameUI/CreateOrJoinRoom/ButtonJoin")) << guess;
        run(0.1);
        ASSERT_TRUE(guesser.host.Type("GameUI/JoinRoom/InputCode", guess));
        run(0.1);
        ASSERT_TRUE(guesser.host.Press("GameUI/JoinRoom/ButtonConnect"));
        run(1.0);
        ASSERT_TRUE(guesser.Shown("GameUI/ErrorPanel")) << guess;
    }
    EXPECT_EQ(guesser.Label("GameUI/ErrorPanel/Text"), "Too many codes tried\nfrom here.");
    const std::string hint = guesser.Label("GameUI/ErrorPanel/Seats");
    EXPECT_EQ(hint.rfind("Try again in ", 0), 0u) << hint;
}

// The server's room cap is reached: the creator is told so on the error popup and never shown a
// code for a room that does not exist; the choice comes back for another try.
TEST(PrivateRoomLimit, ARefusedCreateShowsWhyAndNoCode) {
    server::ServerSettings settings;
    settings.maxRooms = 1;
    server::InProcessRoomServer server(settings);
    server.Core().SetLog([](std::string_view) {});
    Friend first(server, 2), creator(server, 2);
    auto run = [&](double seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f)
            for (Friend* p : {&first, &creator}) {
                server.Advance(p->host.engine().clock().unscaledTime());
                p->host.RunFrame();
            }
    };
    run(0.5);
    ASSERT_TRUE(first.host.Press("GameUI/CreateOrJoinRoom/ButtonCreate"));
    run(0.5);
    ASSERT_TRUE(first.Shown("GameUI/PasswordUI"));
    ASSERT_TRUE(creator.host.Press("GameUI/CreateOrJoinRoom/ButtonCreate"));
    run(0.5);
    EXPECT_FALSE(creator.Shown("GameUI/PasswordUI"));
    EXPECT_TRUE(creator.Shown("GameUI/ErrorPanel"));
    EXPECT_EQ(creator.Label("GameUI/ErrorPanel/Text"), "The server has no room free.");
    EXPECT_TRUE(creator.Shown("GameUI/CreateOrJoinRoom"));
    EXPECT_FALSE(creator.Client().IsConnected());
    EXPECT_EQ(creator.Status(), GameManager::StatusGame::Nothing);
}

}  // namespace
}  // namespace vex
