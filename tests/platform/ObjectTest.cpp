// Objects, components, frame order, scenes, templates and lifetimes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/HeadlessHost.h"
#include "platform/Platform.h"

using namespace vex;

namespace {

// Checks the order of component callbacks, routines and scene loads, and what copying, destroying
// and reparenting do to objects and the references to them. Recorder and SceneWatcher append a
// line to g_events at each step, and the frame and scene tests compare that list with the expected
// sequence. The list is shared by the whole test program, so a test clears it just before the part
// it wants to observe. Each test has its own HeadlessHost, and time moves only when the test runs
// frames on it.
std::vector<std::string> g_events;

// A tag given to the constructor is in place before Awake. One assigned after AddComponent can
// come too late for Awake, except in a scene builder, where the callbacks wait until the builder
// has finished.
struct Recorder : ComponentOf<Recorder> {
    explicit Recorder(std::string t = "R") : tag(std::move(t)) {}
    std::string tag;
    void Awake() override { g_events.push_back(tag + ".Awake"); }
    void OnEnable() override { g_events.push_back(tag + ".OnEnable"); }
    void Start() override { g_events.push_back(tag + ".Start"); }
    void FixedUpdate() override { g_events.push_back(tag + ".FixedUpdate"); }
    void Update() override { g_events.push_back(tag + ".Update"); }
    void LateUpdate() override { g_events.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_events.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(tag + ".OnDestroy"); }
};

// Overrides no callbacks. Its fields cover the cases a copy must tell apart: a plain value,
// references inside the copied tree, and one pointing out of it.
struct Idle : ComponentOf<Idle> {
    int value = 0;
    Ref<GameObject> child;
    Ref<Idle> self;
    Ref<GameObject> outside;
};

struct Single : ComponentOf<Single> {
    static Ref<Single> Instance;
    bool claimed = false;
    // Keeps the result of the claim, so a test can tell the holder from a latecomer.
    void Awake() override { claimed = ClaimSingleInstance(Instance, true); }
};
Ref<Single> Single::Instance;

}  // namespace

TEST(Frame, CallbacksAndRoutinesRunInTheFrameOrder) {
    HeadlessHost host;
    g_events.clear();
    auto* r = host.engine().CreateObject("A")->AddComponent<Recorder>();
    // The lambda is called on the spot and its closure dies with the statement. It captures
    // nothing, so the suspended routine does not depend on it.
    r->StartRoutine([]() -> Routine {
        for (;;) {
            co_await NextFixedStep();
            g_events.push_back("routine.fixed");
        }
    }());
    r->StartRoutine([]() -> Routine {
        for (;;) {
            co_await NextFrame();
            g_events.push_back("routine.frame");
        }
    }());
    r->StartRoutine([]() -> Routine {
        // 0.01 s has passed within the 0.02 s frame, so this resumes in the same frame, after the
        // NextFrame routine that was started before it.
        co_await WaitSeconds(0.01f);
        g_events.push_back("routine.seconds");
    }());
    auto* doomed = host.engine().CreateObject("B")->AddComponent<Recorder>();
    doomed->tag = "B";
    // The delay runs out during the frame, yet B still gets its Update and LateUpdate; OnDisable
    // and OnDestroy come at the very end.
    host.engine().Destroy(doomed->gameObject(), 0.01f);
    // Awake and OnEnable have already run by now, so the recorded list begins with Start.
    g_events.clear();
    host.RunFrame(0.02);  // two fixed steps of 0.01 s
    std::vector<std::string> want = {
        "R.Start",       "B.Start",       "R.FixedUpdate", "B.FixedUpdate", "routine.fixed", "R.FixedUpdate",
        "B.FixedUpdate", "routine.fixed", "R.Update",      "B.Update",      "routine.frame", "routine.seconds",
        "R.LateUpdate",  "B.LateUpdate",  "B.OnDisable",   "B.OnDestroy",
    };
    EXPECT_EQ(g_events, want);
}

TEST(Frame, IdleComponentsAreNotCalledAndStartPrecedesFirstUpdate) {
    HeadlessHost host;
    g_events.clear();
    struct Spawner : ComponentOf<Spawner> {
        // Creates the Recorder in the middle of a frame. Awake and OnEnable run at once, but the
        // newcomer gets no LateUpdate in that frame; its first one comes after its own Start,
        // FixedUpdate and Update.
        void Update() override {
            if (done) return;
            done = true;
            engine().CreateObject("Late")->AddComponent<Recorder>("Late");
        }
        bool done = false;
    };
    host.engine().CreateObject("S")->AddComponent<Spawner>();
    host.RunFrame(0.01);  // one fixed step per frame
    host.RunFrame(0.01);
    std::vector<std::string> want = {"Late.Awake",       "Late.OnEnable", "Late.Start",
                                     "Late.FixedUpdate", "Late.Update",   "Late.LateUpdate"};
    // Without six entries the range taken below would run past the end of the list.
    ASSERT_GE(g_events.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(g_events.begin(), g_events.begin() + 6), want);
}

TEST(Scene, AllAwakesBeforeAnyStartAndPersistentObjectsSurvive) {
    HeadlessHost host;
    Engine& e = host.engine();
    e.RegisterScene("One", [](Engine& e) {
        // The tags are set after AddComponent but still show up in the Awake entries, because
        // Awake is held back until the builder returns.
        auto* a = e.CreateObject("A")->AddComponent<Recorder>();
        a->tag = "A";
        auto* b = e.CreateObject("B")->AddComponent<Recorder>();
        b->tag = "B";
        e.CreateObject("Keeper")->AddComponent<Single>();
    });
    e.RegisterScene("Two", [](Engine& e) {
        e.CreateObject("C")->AddComponent<Recorder>()->tag = "C";
        e.CreateObject("Keeper")->AddComponent<Single>();
    });
    g_events.clear();
    host.LoadScene("One");
    // A load wakes all objects before it enables any. These four entries take indexes 0 to 3, so
    // index 4 is the first event of the next frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.Awake", "B.Awake", "A.OnEnable", "B.OnEnable"}));
    host.RunFrame();
    EXPECT_EQ(g_events[4], "A.Start");
    Single* first = Single::Instance;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->claimed);
    Ref<GameObject> a = e.Find("A");

    // Moves the level clock well away from zero, so that the zero read after the second load
    // proves a reset.
    host.RunGameSeconds(1);
    // Unlike host.LoadScene above, which has built the scene by the time it returns, this only
    // queues the load.
    e.LoadScene("Two");
    EXPECT_EQ(e.activeSceneName(), "One");  // applied at the end of the frame
    host.RunFrame();
    EXPECT_EQ(e.activeSceneName(), "Two");
    EXPECT_FALSE(a);                           // scene objects went
    EXPECT_EQ(Single::Instance.get(), first);  // the first controller stayed
    auto singles = e.FindObjectsOfType<Single>();
    ASSERT_EQ(singles.size(), 1u);  // the newcomer destroyed itself at once
    EXPECT_EQ(singles[0], first);
    EXPECT_NEAR(e.clock().timeSinceLevelLoad(), 0.0, 1e-6);
    // 60 default frames make one second of game time.
    host.RunFrames(60);
    EXPECT_NEAR(e.clock().timeSinceLevelLoad(), 1.0, 1e-5);
    // The static reference outlives this host, so it is cleared to keep a later test from starting
    // with a claim already held.
    Single::Instance = nullptr;
}

namespace {
// Notes the scene and whether the old scene's objects are still there, at each step of a frame.
struct SceneWatcher : ComponentOf<SceneWatcher> {
    bool loadNow = false;
    // Looking for "Old" by name shows whether the old scene's objects still exist, separately from
    // which scene name is active.
    void Note(const char* step) {
        g_events.push_back(std::string(step) + " " + SceneManager::activeSceneName() +
                           (engine().Find("Old") ? " +Old" : " -Old"));
    }
    // The flag is dropped before the request so that the load is asked for once, and the early
    // return keeps each watcher to one note per Update.
    void Update() override {
        if (loadNow) {
            loadNow = false;
            SceneManager::LoadScene("New");
            Note("asked");
            return;
        }
        Note("update");
    }
    void LateUpdate() override { Note("late"); }
};
}  // namespace

TEST(Scene, ALoadAskedForInUpdateHappensAtTheEndOfTheFrame) {
    HeadlessHost host;
    Engine& e = host.engine();
    e.RegisterScene("Old", [](Engine& e) {
        e.CreateObject("Old")->AddComponent<SceneWatcher>()->loadNow = true;  // asks first
        auto* later = e.CreateObject("Later")->AddComponent<SceneWatcher>();  // updates after it
        // The watcher is passed as an argument because a coroutine copies its parameters into its
        // own frame; a capture would be gone with the closure by the time the routine resumes.
        later->StartRoutine([](SceneWatcher* w) -> Routine {
            co_await NextFrame();
            w->Note("routine");
        }(later));
    });
    e.RegisterScene("New", [](Engine& e) { e.CreateObject("Fresh")->AddComponent<Recorder>("Fresh"); });
    host.LoadScene("Old");
    g_events.clear();
    host.RunFrame();
    // The request changes nothing for the rest of the frame: the second watcher, the routine and
    // both LateUpdates still see the old scene. Only then is New built, and its object is awake
    // before RunFrame returns.
    std::vector<std::string> want = {"asked Old +Old", "update Old +Old", "routine Old +Old", "late Old +Old",
                                     "late Old +Old",  "Fresh.Awake",     "Fresh.OnEnable"};
    EXPECT_EQ(g_events, want);
    EXPECT_EQ(e.activeSceneName(), "New");
    EXPECT_EQ(e.Find("Old"), nullptr);
    EXPECT_NE(e.Find("Fresh"), nullptr);
}

TEST(Objects, InstantiateCopiesComponentsAndTurnsInnerReferencesToTheCopy) {
    HeadlessHost host;
    Engine& e = host.engine();
    GameObject* outside = e.CreateObject("Outside");
    GameObject* templ = e.CreateTemplate("CardTemplate");
    GameObject* sign = e.CreateObject("Sign", templ);
    sign->transform().localScale = {1, -1, 1};
    auto* idle = templ->AddComponent<Idle>();
    idle->value = 42;
    // child and self point inside the template's tree, outside points out of it. In the copy the
    // first two must lead to the copy's own parts and the third must stay as it is.
    idle->child = sign;
    idle->self = idle;
    idle->outside = outside;
    g_events.clear();
    templ->AddComponent<Recorder>();
    EXPECT_TRUE(g_events.empty());  // templates are dormant
    EXPECT_EQ(e.Find("CardTemplate"), nullptr);
    EXPECT_TRUE(e.FindObjectsOfType<Idle>().empty());

    GameObject* parent = e.CreateObject("Hand");
    parent->transform().localPosition = {100, 0, 0};
    // With false the copy keeps its local placement under the new parent. It is live at once, so
    // its callbacks are recorded before any frame runs.
    GameObject* copy = e.Instantiate(templ, parent, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"R.Awake", "R.OnEnable"}));
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_EQ(copy->parent(), parent);
    auto* c = copy->GetComponent<Idle>();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, idle);
    EXPECT_EQ(c->value, 42);
    EXPECT_EQ(c->child.get(), copy->FindChild("Sign"));
    EXPECT_EQ(c->self.get(), c);
    EXPECT_EQ(c->outside.get(), outside);
    EXPECT_EQ(copy->FindChild("Sign")->transform().localScale, Vector3(1, -1, 1));
    // The copy keeps the template's name, and unlike the template it can be found by path.
    EXPECT_EQ(e.Find("Hand/CardTemplate/Sign"), copy->FindChild("Sign"));

    // Keeping the world placement under a new parent.
    GameObject* source = e.CreateObject("Source");
    source->transform().localPosition = {10, 20, 0};
    // With true the world position is kept instead: the parent sits at x = 100, so the local x
    // becomes 10 - 100 = -90.
    GameObject* kept = e.Instantiate(source, parent, true);
    EXPECT_NEAR(kept->transform().position().x, 10, 1e-4);
    EXPECT_NEAR(kept->transform().localPosition.x, -90, 1e-4);
    Idle* viaComponent = outside->AddComponent<Idle>();
    // Given a component, Instantiate returns the matching component on a new object, not a second
    // one on the same object.
    Idle* copied = viaComponent->Instantiate(viaComponent);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->gameObject(), outside);
}

TEST(Objects, DestroyIsInertAtOnceAndRefsReadNullAfterTheFrame) {
    HeadlessHost host;
    Engine& e = host.engine();
    GameObject* pile = e.CreateObject("Pile");
    GameObject* card = e.CreateObject("Card", pile);
    auto* rec = card->AddComponent<Recorder>();
    Ref<GameObject> ref = card;
    Ref<Recorder> recRef = rec;
    host.RunFrame();
    struct Killer : ComponentOf<Killer> {
        Ref<GameObject> target;
        bool sawAliveAfterDestroy = false;
        // The target still reads as alive straight after Destroy, since removal waits for the end
        // of the frame. Clearing it afterwards makes later Updates return early.
        void Update() override {
            if (!target) return;
            engine().Destroy(target);
            sawAliveAfterDestroy = static_cast<bool>(target);
            target = nullptr;
        }
    };
    auto* killer = e.CreateObject("K")->AddComponent<Killer>();
    killer->target = card;
    g_events.clear();
    host.RunFrame();
    EXPECT_TRUE(killer->sawAliveAfterDestroy);  // still there within the frame
    EXPECT_FALSE(ref);
    EXPECT_FALSE(recRef);
    EXPECT_EQ(pile->childCount(), 0);
    EXPECT_EQ(g_events.back(), "R.OnDestroy");

    // Delayed destruction counts game time.
    GameObject* shortLived = e.CreateObject("Sound");
    Ref<GameObject> s = shortLived;
    e.Destroy(shortLived, 2.0f);
    // Four more frames add 4/60 s, about 0.067, which takes the total from 1.95 to about 2.017 s
    // and past the delay.
    host.RunGameSeconds(1.95);
    EXPECT_TRUE(s);
    host.RunFrames(4);
    EXPECT_FALSE(s);
}

TEST(Objects, HierarchyLookupsAndSiblingOrder) {
    HeadlessHost host;
    Engine& e = host.engine();
    GameObject* canvas = e.CreateObject("Canvas");
    GameObject* a = e.CreateObject("A", canvas);
    GameObject* b = e.CreateObject("B", canvas);
    GameObject* c = e.CreateObject("C", canvas);
    EXPECT_EQ(canvas->GetChild(2), c);
    // The order goes from A, B, C to C, A, B here, and to C, B, A once A is moved last, which
    // leaves B at index 1.
    c->SetSiblingIndex(0);
    EXPECT_EQ(canvas->GetChild(0), c);
    a->SetAsLastSibling();
    EXPECT_EQ(canvas->GetChild(2), a);
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    EXPECT_EQ(canvas->GetChild(3), nullptr);
    EXPECT_TRUE(host.LogContains("has no child 3"));
    b->SetActive(false);
    EXPECT_EQ(e.Find("Canvas/B"), b);  // hidden objects are found by path
    EXPECT_EQ(e.Find("Canvas/Nope"), nullptr);
    // A is a child of Canvas at this point, so Canvas would become its own ancestor. The call
    // leaves the parent as it was.
    canvas->SetParent(a);  // a cycle is refused
    EXPECT_EQ(canvas->parent(), nullptr);
    a->SetParent(nullptr);
    EXPECT_EQ(a->path(), "A");
    // A has moved to the root, leaving C and the hidden B; inactive children still count.
    EXPECT_EQ(canvas->childCount(), 2);
}

TEST(Objects, ComponentsDerivedFromComponentsCopyAndKeepTheirCallbacks) {
    struct BaseCard : ComponentOf<BaseCard> {
        int updates = 0;
        void Update() override { ++updates; }
    };
    // Naming BaseCard as the second argument makes it the base class. BotCard has no Update of its
    // own, so the inherited one must still be called each frame, and a lookup by the base type
    // must find it.
    struct BotCard : ComponentOf<BotCard, BaseCard> {
        int level = 3;
    };
    HeadlessHost host;
    GameObject* g = host.engine().CreateObject("Bot");
    auto* bot = g->AddComponent<BotCard>();
    bot->level = 9;
    host.RunFrames(3);
    EXPECT_EQ(bot->updates, 3);
    EXPECT_EQ(g->GetComponent<BaseCard>(), bot);
    GameObject* copy = host.engine().Instantiate(g);
    auto* c = copy->GetComponent<BotCard>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->level, 9);
    host.RunFrames(2);
    // 3 + 2 = 5; a copy that started afresh would show 2.
    EXPECT_EQ(c->updates, 5);  // copied count, then two frames of its own
}

TEST(Objects, WorldPositionIsTheTranslationOfTheWorldMatrixBitForBit) {
    // Placements replayed from a seed depend on it: the short way up the parents must give the
    // very floats the full matrix product gives, under turns, mirrors and uneven scales.
    HeadlessHost host;
    Engine& e = host.engine();
    GameObject* root = e.CreateObject("Root");
    root->transform().localPosition = {13.7f, -250.3f, 0.25f};
    root->transform().SetLocalEulerAngles({0, 0, 33.3f});
    root->transform().localScale = {1.37f, 0.71f, 1};
    GameObject* mid = e.CreateObject("Mid", root);
    // Mid combines a tilt about all three axes with a mirror in x and uneven scales, so the order
    // of operations on the way up affects the rounding of Leaf's result.
    mid->transform().localPosition = {-91.1f, 7.3f, -3};
    mid->transform().SetLocalEulerAngles({12, 170, -64.5f});
    mid->transform().localScale = {-1, 2.5f, 0.3f};
    GameObject* leaf = e.CreateObject("Leaf", mid);
    leaf->transform().SetLocalEulerAngles({0, 0, 271});
    for (float x : {0.0f, 1.0f / 3, -517.77f, 1e4f})
        for (GameObject* g : {root, mid, leaf}) {
            // Root is changed first, then Mid, then Leaf, so each object is checked with its
            // parents already moved to the same x.
            g->transform().localPosition.x = x;
            const Vector3 p = g->transform().position();
            const Vector3 m = g->transform().localToWorldMatrix().translation();
            // Compared with == and no tolerance, since a difference in the last bit is already a
            // failure here.
            EXPECT_TRUE(p.x == m.x && p.y == m.y && p.z == m.z) << g->name() << " at x " << x;
        }
}
