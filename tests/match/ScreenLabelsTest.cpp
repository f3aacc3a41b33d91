#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "frontend/UIPanel.h"
#include "keys/StoredKeys.h"
#include "match/OfflineMatch.h"
#include "online/NetworkService.h"
#include "platform/network/InProcessTransport.h"
#include "server/core/InProcessRoomServer.h"
#include "platform/CanvasGroup.h"
#include "platform/Image.h"
#include "platform/Text.h"

namespace vex::test {
namespace {

// Labels as a phone shows them. On the small phone (360 x 640 CSS pixels at 2 device pixels
// each) and the tall one (390 x 844 at 3), in the menu with each of its panels open and at the
// table: no label is smaller than 11 CSS pixels in capitals, each fits its box, and no two
// labels, or a label and a badge, overlap.
struct Phone {
    const char* name;
    int width, height;
    float dpr;
};
constexpr Phone kPhones[] = {{"360x640 x2", 720, 1280, 2}, {"390x844 x3", 1170, 2532, 3}};

constexpr float kLeastCapitalsCss = 11;
constexpr float kCapitalHeight = 0.716f;  // of the font size, in the page's sans-serif faces

// Advance widths of the widest face the page may take for its bold labels (DejaVu Sans Bold, a
// Debian browser's; the faces of phones run narrower), in thousandths of the font size, as the
// browser measures them; what is not listed counts as wide as an "M".
float Advance(char c) {
    static const std::map<char, int> widths = {
        {'A', 774}, {'B', 762}, {'C', 734},  {'D', 830},  {'E', 683},  {'F', 683}, {'G', 821}, {'H', 837}, {'I', 372},
        {'J', 372}, {'K', 775}, {'L', 637},  {'M', 995},  {'N', 837},  {'O', 850}, {'P', 733}, {'Q', 850}, {'R', 770},
        {'S', 720}, {'T', 682}, {'U', 812},  {'V', 774},  {'W', 1103}, {'X', 771}, {'Y', 724}, {'Z', 725}, {'a', 675},
        {'b', 716}, {'c', 593}, {'d', 716},  {'e', 678},  {'f', 435},  {'g', 716}, {'h', 712}, {'i', 343}, {'j', 343},
        {'k', 665}, {'l', 343}, {'m', 1042}, {'n', 712},  {'o', 687},  {'p', 716}, {'q', 716}, {'r', 493}, {'s', 595},
        {'t', 478}, {'u', 712}, {'v', 652},  {'w', 924},  {'x', 645},  {'y', 652}, {'z', 582}, {' ', 348}, {'.', 380},
        {',', 380}, {'!', 456}, {'?', 580},  {'+', 838},  {'-', 415},  {'/', 365}, {':', 400}, {'[', 457}, {']', 457},
        {'(', 457}, {')', 457}, {'#', 838},  {'%', 1002}, {'"', 521},  {'\'', 306}};
    if (c >= '0' && c <= '9') return 0.696f;
    auto it = widths.find(c);
    return (it == widths.end() ? 995 : it->second) / 1000.0f;
}

float LineWidth(const std::string& line, float size) {
    float w = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c >= 0x80 && (c & 0xC0) == 0x80) continue;  // one advance per UTF-8 character
        w += Advance(static_cast<char>(c));
    }
    return w * size;
}

struct Box {
    float x0, y0, x1, y1;
    bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// What the draw list holds of one frame: labels with the box their ink takes, badges with
// their rectangle, each with the panel it belongs to (the canvas child that dims the stage).
struct Shown {
    std::string what;
    Box ink;
    int layer;
};

std::string Describe(HeadlessHost& host, const DrawItem& d) { return "\"" + std::string(host.TextOf(d)) + "\""; }

bool IsBadge(const std::string& sprite) {
    return sprite.rfind("mark-", 0) == 0 || sprite == "league-check" || sprite == "status-light" ||
           sprite == "card-sign";
}

// Checks the frame now on screen; `where` names it in failures.
// Only what is drawn of `within` counts, when given (an open panel: what lies under its dim
// does not).
void CheckFrame(HeadlessHost& host, const Phone& phone, const std::string& where, GameObject* within = nullptr) {
    SCOPED_TRACE(where);
    const float cssPerUnit = host.engine().stageScale() / phone.dpr;
    const float leastSize = kLeastCapitalsCss / kCapitalHeight / cssPerUnit;
    // The panel each object lies in: a child of a root that covers the whole stage (a panel's
    // dim) starts a layer of its own.
    std::map<uint32_t, int> layerOf;
    std::map<uint32_t, GameObject*> objects;
    int layers = 0;
    std::vector<std::pair<GameObject*, int>> stack;
    for (GameObject* root : host.engine().roots()) stack.push_back({root, layers++});
    while (!stack.empty()) {
        auto [g, layer] = stack.back();
        stack.pop_back();
        layerOf[g->instanceId()] = layer;
        objects[g->instanceId()] = g;
        for (GameObject* c : g->children()) {
            // a panel, or a full-stage layer whose first child dims the stage (the end panel)
            auto fullStage = [](const GameObject* o) {
                const Vector2 size = o->transform().sizeDelta;
                return size.x >= Engine::kStageWidth && size.y >= Engine::kStageHeight;
            };
            const bool panel =
                c->GetComponent<UIPanel>() || (fullStage(c) && c->childCount() > 0 && fullStage(c->GetChild(0)) &&
                                               c->GetChild(0)->GetComponent<Image>());
            stack.push_back({c, panel ? layers++ : layer});
        }
    }
    std::map<uint32_t, bool> inside, onCard;
    for (Card* card : host.FindObjectsOfType<Card>()) {
        std::vector<GameObject*> open{card->gameObject()};
        while (!open.empty()) {
            GameObject* g = open.back();
            open.pop_back();
            onCard[g->instanceId()] = true;
            for (GameObject* c : g->children()) open.push_back(c);
        }
    }
    if (within) {
        std::vector<GameObject*> open{within};
        while (!open.empty()) {
            GameObject* g = open.back();
            open.pop_back();
            inside[g->instanceId()] = true;
            for (GameObject* c : g->children()) open.push_back(c);
        }
    }
    std::vector<Shown> shown;
    for (const DrawItem& d : host.DrawList()) {
        if (d.color[3] < 0.5f || (within && !inside.count(d.objectId))) continue;
        const Box rect{d.x - d.width / 2, d.y - d.height / 2, d.x + d.width / 2, d.y + d.height / 2};
        const int layer = layerOf.count(d.objectId) ? layerOf[d.objectId] : -1;
        if (d.kind == DrawItem::kImage) {
            const std::string sprite(host.engine().DrawString(d.spriteOffset, d.spriteLength));
            if (IsBadge(sprite)) shown.push_back({sprite, rect, layer});
            if (sprite == "menu-mode-selected") {
                // the tick that menu.js draws in the chosen tile's top right corner
                const float r = d.height * 0.1f, x = d.x + d.width / 2 * 0.94f - r * 1.4f,
                            y = d.y - d.height / 2 * 0.88f + r * 1.25f;
                shown.push_back({"the chosen tile's tick", {x - r, y - r, x + r, y + r}, layer});
            }
            continue;
        }
        if (onCard.count(d.objectId)) continue;  // a card's values are its art: they shrink with it
        const std::string text(host.TextOf(d));
        if (text.find_first_not_of(" \n") == std::string::npos) continue;
        const std::string what = Describe(host, d);
        // (a label that grows or shrinks with its panel is looked at for its size once it is there)
        const Text* label = objects.count(d.objectId) ? objects[d.objectId]->GetComponent<Text>() : nullptr;
        if (!label || std::fabs(d.fontSize - label->fontSize) < 0.01f) {
            EXPECT_GE(d.fontSize, leastSize - 0.01f)
                << what << " is drawn at " << d.fontSize * cssPerUnit * kCapitalHeight << " CSS px in capitals";
        }
        float wide = 0;
        int lines = 1;
        size_t from = 0;
        for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1, ++lines)
            wide = std::max(wide, LineWidth(text.substr(from, nl - from), d.fontSize));
        wide = std::max(wide, LineWidth(text.substr(from), d.fontSize));
        const float high = d.fontSize * (1 + 0.15f * static_cast<float>(lines - 1)) * (lines > 1 ? 1.15f : 1);
        // with a little room at its sides, as on a button (the browser tests ask the same)
        EXPECT_LE(wide + 0.3f * d.fontSize, d.width)
            << what << " (" << wide << " wide) does not fit its box, " << d.width << " wide";
        EXPECT_LE(high, d.height * 1.05f)
            << what << " (" << high << " high) does not fit its box, " << d.height << " high";
        // The ink: centred across the box as the page lays it, top to bottom as aligned.
        const float x0 = d.alignment % 3 == 0 ? rect.x0 : d.alignment % 3 == 1 ? d.x - wide / 2 : rect.x1 - wide;
        const float row = static_cast<float>(d.alignment / 3);
        const float y0 = row == 0 ? rect.y0 : row == 1 ? d.y - high / 2 : rect.y1 - high;
        // capitals stand in the middle of the line: the ink is the capital height, centred
        const float pad = (high - d.fontSize * kCapitalHeight * static_cast<float>(lines)) / 2;
        shown.push_back({what, {x0, y0 + pad * 0.5f, x0 + wide, y0 + high - pad * 0.5f}, layer});
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i].layer == shown[j].layer && shown[i].ink.Meets(shown[j].ink))
                ADD_FAILURE() << shown[i].what << " and " << shown[j].what << " overlap: [" << shown[i].ink.x0 << ", "
                              << shown[i].ink.y0 << ", " << shown[i].ink.x1 << ", " << shown[i].ink.y1 << "] and ["
                              << shown[j].ink.x0 << ", " << shown[j].ink.y0 << ", " << shown[j].ink.x1 << ", "
                              << shown[j].ink.y1 << "]";
}

// Each panel of the scene's canvas that holds a UIPanel, opened alone over the scene.
void CheckEveryPanel(HeadlessHost& host, const Phone& phone, const std::string& scene) {
    CheckFrame(host, phone, scene);
    std::vector<GameObject*> panels;
    for (UIPanel* p : host.FindObjectsOfType<UIPanel>()) panels.push_back(p->gameObject());
    GameObject* canvas = host.Find("Canvas");
    for (GameObject* c : canvas ? canvas->children() : std::vector<GameObject*>{})
        if (c->GetComponent<UIPanel>() && std::find(panels.begin(), panels.end(), c) == panels.end())
            panels.push_back(c);
    for (GameObject* panel : panels) {
        for (GameObject* other : panels) other->SetActive(other == panel);
        host.RunGameSeconds(0.6);
        CheckFrame(host, phone, scene + ", " + panel->name(), panel);
        panel->SetActive(false);
    }
}

TEST(ScreenLabels, MenuAndEveryPanelOnBothPhones) {
    for (const Phone& phone : kPhones) {
        SCOPED_TRACE(phone.name);
        HeadlessHost::Options o;
        o.width = phone.width;
        o.height = phone.height;
        o.devicePixelRatio = phone.dpr;
        HeadlessHost host(o);
        host.preferences().SetString(StoredKeys::FirstPlayername, "OK");
        host.preferences().SetString(StoredKeys::NamePlayer, "MAXIMILIANOS");
        GameScenes::Register(host.engine());
        host.LoadScene("MainMenu");
        host.RunGameSeconds(2.1);
        CheckEveryPanel(host, phone, "menu");
    }
}

// A whole four-seat match, looked at every half second and whenever the colour panel or the end
// panel is up: the seat names, the card counts, the marks of a lost turn and the panels' words.
TEST(ScreenLabels, TheTableThroughAWholeMatchOnBothPhones) {
    for (const Phone& phone : kPhones) {
        SCOPED_TRACE(phone.name);
        OfflineMatch m(4, 3);
        m.host.engine().Resize(phone.width, phone.height, phone.dpr);
        // The colour panel while the top seat chooses, with every seat's marks up at once.
        ASSERT_TRUE(m.PlayUntil([&] { return m.table().isStartGame; }));
        GameplayManager& gm = m.table();
        std::vector<GameObject*> marks;
        for (GameObject* group : {gm.listBlockUI.get(), gm.directionDrawUI.get()})
            for (GameObject* mark : group->children()) marks.push_back(mark);
        for (GameObject* mark : marks) mark->SetActive(true);
        // (no card is raised while a seat chooses its colour)
        std::vector<GameObject*> signs;
        for (Card* card : m.host.FindObjectsOfType<Card>())
            if (GameObject* sign = card->gameObject()->FindChild("Sign"); sign && sign->activeSelf())
                signs.push_back(sign);
        for (GameObject* sign : signs) sign->SetActive(false);
        gm.chooseColorUI->SetActive(true);
        gm.chooseColorUI->GetComponent<CanvasGroup>()->alpha = 1;
        gm.chooseColorTitle->text = "MAXIMILIANOS is choosing";
        CheckFrame(m.host, phone, "the colour panel and every mark");
        for (GameObject* mark : marks) mark->SetActive(false);
        for (GameObject* sign : signs) sign->SetActive(true);
        gm.chooseColorUI->SetActive(false);
        int frame = 0;
        bool sawChooser = false, sawEnd = false;
        ASSERT_TRUE(m.PlayUntil([&] {
            ++frame;
            GameplayManager* gm = GameplayManager::Instance.get();
            const bool chooser = gm && gm->chooseColorUI && gm->chooseColorUI->activeInHierarchy();
            const bool end = m.EndPanelShown();
            sawChooser = sawChooser || chooser;
            sawEnd = sawEnd || end;
            if (frame % 30 == 0 || (chooser && frame % 5 == 0) || end) {
                if (::testing::Test::HasFailure()) return true;  // one frame's failures are enough
                CheckFrame(m.host, phone, "the table at frame " + std::to_string(frame));
                // the local hand lies on the screen, whatever its length
                for (auto& card : gm->listCardPlayer1) {
                    if (!card || card->gameObject()->parent() != gm->HandAreaOf(0)) continue;
                    for (const DrawItem& d : m.host.DrawItemsOf(card->gameObject())) {
                        const float half = (std::fabs(d.b) + std::fabs(d.d)) / 2;
                        EXPECT_LE(d.f + half, Engine::kStageHeight) << "a card of the hand runs off the screen";
                        EXPECT_GE(d.f - half, 0);
                    }
                }
            }
            return end;
        }));
        EXPECT_TRUE(sawChooser && sawEnd);
    }
}

// The online scenes on an in-process room server: the search alone at the table (the longest
// names, the ping and frame rate, the search banner), and each window of the private room.
struct OnlineScene {
    server::InProcessRoomServer server;
    HeadlessHost host;
    OnlineScene(const Phone& phone, const char* scene, int type) : host(Options(phone)) {
        server.Core().SetLog([](std::string_view) {});
        host.preferences().SetInt(StoredKeys::TypeGame, type);
        host.preferences().SetInt(StoredKeys::MaxPlayer, 4);
        host.preferences().SetString(StoredKeys::NamePlayer, "MAXIMILIANOS");
        NetworkService::Install(host.engine(), [this] { return std::make_unique<net::InProcessTransport>(server); });
        GameScenes::Register(host.engine());
        host.LoadScene(scene);
    }
    static HeadlessHost::Options Options(const Phone& phone) {
        HeadlessHost::Options o;
        o.width = phone.width;
        o.height = phone.height;
        o.devicePixelRatio = phone.dpr;
        return o;
    }
    void Run(double seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60 + 0.5); ++f) {
            server.Advance(host.engine().clock().unscaledTime());
            host.RunFrame();
        }
    }
    // The window alone over the table, faded in.
    void CheckWindow(const Phone& phone, const char* path) {
        GameObject* window = host.Find(path);
        ASSERT_TRUE(window) << path;
        window->SetActive(true);
        Run(0.5);
        CheckFrame(host, phone, path, window);
    }
};

TEST(ScreenLabels, TheOnlineSearchAndThePrivateRoomsWindowsOnBothPhones) {
    for (const Phone& phone : kPhones) {
        SCOPED_TRACE(phone.name);
        {
            OnlineScene online(phone, "GameplayOnline", StoredKeys::OnlineRandom);
            // each frame of the connection, as the banner says how it stands
            Text* banner = online.host.Find("GameUI/StatusNetwork/Text")->GetComponent<Text>();
            for (int frame = 0; frame < 60 && banner->text.rfind("SEARCHING", 0) != 0; ++frame) {
                online.Run(1.0 / 60);
                CheckFrame(online.host, phone, "the connection: " + banner->text);
            }
            online.Run(2);
            ASSERT_EQ(banner->text.rfind("SEARCHING", 0), 0u) << banner->text;
            CheckFrame(online.host, phone, "the online search");
            // the longest words the banner may say at its size: the connection's dots, a full room, a loss
            for (const char* said :
                 {" Connecting To Master Server . . .", " Connected To Master Server . . .",
                  "SEARCHING FOR PLAYER [4/4] . . .", "The server is full! Try again later.", "Network error!"}) {
                banner->text = said;
                CheckFrame(online.host, phone, std::string("the search banner saying ") + said);
            }
            // every seat of a four-seat room with the longest names, and every mark up
            GameObject* seats = online.host.Find("Canvas/OnlineNames4");
            ASSERT_TRUE(seats);
            seats->SetActive(true);
            for (GameObject* seat : seats->children()) {
                seat->SetActive(true);
                seat->FindChild("Name")->GetComponent<Text>()->text = "MAXIMILIANOS";
            }
            for (const char* group : {"Canvas/BlockMarks", "Canvas/DrawMarks"})
                for (GameObject* mark : online.host.Find(group)->children()) mark->SetActive(true);
            online.Run(0.1);
            CheckFrame(online.host, phone, "the online seats with the longest names");
            for (const char* group : {"Canvas/BlockMarks", "Canvas/DrawMarks"})
                for (GameObject* mark : online.host.Find(group)->children()) mark->SetActive(false);
            // the settings panel where the page draws no colour effects
            GameObject* panel = online.host.Find("GameUI/PanelSetting");
            ASSERT_TRUE(panel);
            GameObject* note = panel->FindChild("QualityNote");
            ASSERT_TRUE(note);
            panel->SetActive(true);
            note->SetActive(true);
            online.Run(0.6);
            CheckFrame(online.host, phone, "the settings panel with its quality note", panel);
        }
        OnlineScene room(phone, "GameplayOnlinePrivate", StoredKeys::OnlinePrivate);
        room.Run(0.6);
        room.CheckWindow(phone, "GameUI/CreateOrJoinRoom");
        room.CheckWindow(phone, "GameUI/PanelLeave");  // the question before leaving a match
        room.host.Find("GameUI/PanelLeave")->SetActive(false);
        ASSERT_TRUE(room.host.Press("GameUI/CreateOrJoinRoom/ButtonJoin"));
        room.Run(0.5);
        room.CheckWindow(phone, "GameUI/JoinRoom");
        room.host.Find("GameUI/JoinRoom")->SetActive(false);
        room.CheckWindow(phone, "GameUI/ErrorPanel");
        // the words of a join held back
        room.host.Find("GameUI/ErrorPanel/Text")->GetComponent<Text>()->text = "Too many codes tried\nfrom here.";
        room.host.Find("GameUI/ErrorPanel/Seats")->GetComponent<Text>()->text = "Try again in 59 seconds.";
        room.CheckWindow(phone, "GameUI/ErrorPanel");
        room.host.Find("GameUI/ErrorPanel")->SetActive(false);
        ASSERT_TRUE(room.host.Find("GameUI/CreateOrJoinRoom"));
        room.host.Find("GameUI/CreateOrJoinRoom")->SetActive(true);
        ASSERT_TRUE(room.host.Press("GameUI/CreateOrJoinRoom/ButtonCreate"));
        room.Run(1);
        ASSERT_TRUE(room.host.Find("GameUI/PasswordUI")->activeInHierarchy());
        CheckFrame(room.host, phone, "the private room's code and search");
    }
}

}  // namespace
}  // namespace vex::test
