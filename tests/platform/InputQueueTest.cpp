// Pointer input waits for the next frame; recordings of it parse back and replay exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "hosts/headless/HeadlessHost.h"
#include "platform/InputRecording.h"
#include "platform/InputReplay.h"
#include "platform/Platform.h"

using namespace vex;

namespace {
// Notes the callbacks of a frame, to see where input lands in the frame order.
struct Probe : ComponentOf<Probe> {
    // The callbacks write through this pointer without a check, so it must be set before the first
    // frame runs.
    std::string* trace = nullptr;
    void FixedUpdate() override { *trace += "fixed "; }
    void Update() override { *trace += "update "; }
};

// The parent is looked up by name, so "Canvas" has to be created before this is called.
Button* MakeButton(Engine& e, const char* name, Vector2 pos, std::function<void()> onClick) {
    GameObject* g = e.CreateObject(name, e.Find("Canvas"));
    g->transform().SetAnchoredPosition(pos);
    g->transform().sizeDelta = {200, 200};
    g->AddComponent<Image>();
    auto* b = g->AddComponent<Button>();
    b->onClick.AddListener(std::move(onClick));
    return b;
}

// Goes through the engine's own mapping from world to stage to screen, so a test can name world
// positions and need not know how the stage is fitted to the screen.
Vector2 ScreenAt(HeadlessHost& host, Vector2 world) {
    return host.engine().StageToScreen(Engine::WorldToStage({world.x, world.y, 0}));
}
}  // namespace

TEST(InputQueue, PointerCallsOnlyQueueAndTheFrameHandsThemOutFirst) {
    HeadlessHost host;
    Engine& e = host.engine();
    e.CreateObject("Canvas");
    std::string trace;
    e.CreateObject("Probe")->AddComponent<Probe>()->trace = &trace;
    MakeButton(e, "Play", {0, 0}, [&] { trace += "click "; });
    // Runs a first frame and drops its trace, so that what follows comes from the press alone and
    // the frame that delivers it.
    host.RunFrame();
    trace.clear();

    EXPECT_TRUE(host.Press("Canvas/Play"));
    EXPECT_EQ(trace, "") << "no game code runs in the host's event";
    // A press queues two inputs, the down and the up.
    EXPECT_EQ(e.queuedInputCount(), 2u);
    host.RunFrame();
    // "click " is six characters long. Just the start is compared, because how many fixed steps
    // follow depends on the frame length.
    EXPECT_EQ(trace.substr(0, 6), "click ") << trace;
    EXPECT_NE(trace.find("fixed "), std::string::npos);
    EXPECT_EQ(e.queuedInputCount(), 0u);
}

TEST(InputQueue, OneHitTestPerTapAndDownAndUpMustHitTheSameButton) {
    HeadlessHost host;
    Engine& e = host.engine();
    e.CreateObject("Canvas");
    int left = 0, right = 0;
    Button* b = MakeButton(e, "Left", {-300, 0}, [&] { ++left; });
    MakeButton(e, "Right", {300, 0}, [&] { ++right; });
    Vector2 l = ScreenAt(host, {-300, 0}), r = ScreenAt(host, {300, 0});

    // A tap in one frame: down and up share the press's hit test.
    uint64_t tests = e.hitTestCount();
    host.Tap(l.x, l.y);
    host.RunFrame();
    EXPECT_EQ(left, 1);
    // The counter is compared as a difference, so hit tests made earlier do not matter.
    EXPECT_EQ(e.hitTestCount(), tests + 1);

    struct Case {
        const char* name;
        Vector2 down, up;
        bool upNextFrame;
        int leftClicks;
    };
    // The points l and r are button centres, while the last case gives its release point directly
    // in screen coordinates. The right button must stay at zero in all four cases, even where the
    // release lands on it.
    const Case cases[] = {
        {"down and up on one button, across frames", l, l, true, 1},
        {"down on one, up on the other, one frame", l, r, false, 0},
        {"down on one, up on the other, across frames", l, r, true, 0},
        {"down on one, up on empty space", l, {540, 100}, false, 0},
    };
    for (const Case& c : cases) {
        left = right = 0;
        e.PointerDown(c.down.x, c.down.y);
        // With a frame in between, the down has already been handled when the up is queued;
        // without it, both wait in the queue and are handed out in the same frame.
        if (c.upNextFrame) host.RunFrame();
        e.PointerUp(c.up.x, c.up.y);
        host.RunFrame();
        EXPECT_EQ(left, c.leftClicks) << c.name;
        EXPECT_EQ(right, 0) << c.name;
    }

    // A press held while its button moves away is no click: the release hits again.
    left = 0;
    e.PointerDown(l.x, l.y);
    host.RunFrame();
    // The button now spans y from 500 to 700, so the release at y 0 finds empty space. Reusing the
    // hit from the press would wrongly count a click.
    b->transform().SetAnchoredPosition({-300, 600});
    e.PointerUp(l.x, l.y);
    host.RunFrame();
    EXPECT_EQ(left, 0);

    // Two taps in one frame: the second is hit-tested after the first click's effects.
    b->transform().SetAnchoredPosition({-300, 0});
    left = 0;
    // Adds a second listener beside the counting one. The first tap counts and then disables the
    // button, so the second tap in the same frame must find it not interactable and leave the
    // count at 1.
    e.Find("Canvas/Left")->GetComponent<Button>()->onClick.AddListener([&] { b->interactable = false; });
    host.Tap(l.x, l.y);
    host.Tap(l.x, l.y);
    host.RunFrame();
    EXPECT_EQ(left, 1);
}

namespace {
// A small scene whose outcome depends on the seed, the frame lengths and every input.
struct Dice : ComponentOf<Dice> {
    // The log of everything that happened, and the one thing compared between a live run and its
    // replay.
    std::string outcome;
    int rolls = 0;
    // Draws from Random twice, once for the delay and once for the result after waking. Update
    // draws from the same sequence in each frame, so a click delivered one frame off shifts the
    // later draws and changes the outcome.
    Routine Roll(int n) {
        co_await WaitSeconds(Random::Range(0.05f, 0.4f));
        char line[96];
        std::snprintf(line, sizeof line, "roll %d at %.9f: %d\n", n, Time::time(), Random::Range(0, 1000));
        outcome += line;
    }
    void Update() override {
        if (Random::value() < 0.02f) outcome += "tick " + std::to_string(Time::frameCount()) + "\n";
    }
};

void BuildDice(Engine& e) {
    GameObject* canvas = e.CreateObject("Canvas");
    Dice* dice = canvas->AddComponent<Dice>();
    // The count goes up before the call, so rolls are numbered from 1, and the routine gets its
    // number by value. Later clicks therefore do not change the number of a roll that is still
    // waiting.
    MakeButton(e, "Roll", {0, 0}, [dice] { dice->StartRoutine(dice->Roll(++dice->rolls)); });
    GameObject* g = e.CreateObject("Volume", canvas);
    g->transform().SetAnchoredPosition({0, -400});
    g->transform().sizeDelta = {400, 40};
    auto* slider = g->AddComponent<Slider>();
    slider->onValueChanged.AddListener([dice](float v) { dice->outcome += "slider " + std::to_string(v) + "\n"; });
}

// Takes the seed, screen size and pixel ratio from the recording, since a replay can match only if
// the host starts the same way. The setup text is interpreted here, by the caller; a text other
// than "scene=Dice" leaves the host without a scene.
std::unique_ptr<HeadlessHost> DiceHost(const InputRecording& rec) {
    HeadlessHost::Options o;
    o.seed = rec.seed;
    o.width = rec.width;
    o.height = rec.height;
    o.devicePixelRatio = rec.devicePixelRatio;
    auto host = std::make_unique<HeadlessHost>(o);
    host->engine().RegisterScene("Dice", BuildDice);
    if (rec.setup == "scene=Dice") host->LoadScene("Dice");
    return host;
}
}  // namespace

TEST(InputRecording, AReplayReproducesTheSession) {
    InputRecording rec;
    rec.seed = 4242;
    rec.setup = "scene=Dice";
    rec.width = 720;
    rec.height = 1600;
    rec.devicePixelRatio = 1.5f;
    auto live = DiceHost(rec);
    Engine& e = live->engine();
    // Recording starts after the scene is loaded, so a replay has to build the scene itself from
    // the setup text. The engine is given a pointer, and rec must stay alive until the pointer is
    // set back to null.
    e.SetInputRecording(&rec);
    // The frame lengths come from a generator separate from the game's Random, so choosing them
    // does not disturb the sequence being tested.
    std::mt19937 jitter(7);
    std::uniform_real_distribution<double> frame(0.004, 0.05);
    Vector2 roll = live->ScreenPointOf(live->Find("Canvas/Roll"));
    Vector2 vol = live->ScreenPointOf(live->Find("Canvas/Volume"));
    for (int i = 0; i < 240; ++i) {
        // Taps at frames 3, 20, 37 and so on up to 224, which makes 14 and leaves room above the
        // 10 rolls required below. The offset of 0 to 4 pixels varies the recorded positions but
        // stays on the button.
        if (i % 17 == 3) live->Tap(roll.x + static_cast<float>(i % 5), roll.y);
        // Starts a drag 30 pixels left of the slider's centre at frames 9, 50, 91 and so on. The
        // release follows two frames later, so the replay must also carry a held pointer across
        // frames.
        if (i % 41 == 9) {
            e.PointerDown(vol.x - 30, vol.y);
            e.PointerMove(vol.x + static_cast<float>(i), vol.y);
        }
        if (i % 41 == 11) e.PointerUp(vol.x, vol.y);
        e.Frame(frame(jitter));
    }
    e.SetInputRecording(nullptr);
    e.Frame(0.1);  // not recorded
    const std::string outcome = live->FindObjectOfType<Dice>()->outcome;
    const double endTime = e.clock().time() - 0.1;
    ASSERT_EQ(rec.frameSeconds.size(), 240u);
    ASSERT_GE(live->FindObjectOfType<Dice>()->rolls, 10);
    // Frames count from 0, and the first tap is queued just before the frame with index 3.
    EXPECT_EQ(rec.inputs.front().frame, 3u) << "an input belongs to the frame that handed it out";
    EXPECT_EQ(rec.inputs.front().input.phase, PointerPhase::Down);

    InputRecording back;
    std::string error;
    // The replay uses the parsed copy and not rec itself, so a value lost or rounded in the text
    // would show up as a different outcome.
    ASSERT_TRUE(InputRecording::Parse(rec.Serialize(), back, error)) << error;
    auto replayed = DiceHost(back);
    InputReplay replay(replayed->engine(), back);
    while (!replay.done()) replay.Step();
    EXPECT_EQ(replay.frame(), 240u);
    EXPECT_EQ(replayed->FindObjectOfType<Dice>()->outcome, outcome);
    EXPECT_EQ(replayed->engine().clock().time(), endTime);

    // Without its inputs the same seed and frames give another game: the inputs were needed.
    back.inputs.clear();
    auto bare = DiceHost(back);
    InputReplay noInput(bare->engine(), back);
    while (!noInput.done()) noInput.Step();
    EXPECT_NE(bare->FindObjectOfType<Dice>()->outcome, outcome);
}

TEST(InputRecording, TextParsesBackExactlyAndDamageIsRefused) {
    InputRecording rec;
    rec.seed = 0xFFFFFFFFFFFFFFFFull;
    // Spaces and line breaks inside the setup text check that it is read back whole and does not
    // end at its first line.
    rec.setup = "scene=GameplayOffline seats=4\nline two\n";
    rec.width = 1080;
    rec.height = 1920;
    rec.devicePixelRatio = 2.625f;
    // Chosen to break careless number formatting: runs of equal values that can be folded, a
    // negative zero, the smallest positive double, and thirds, which have no exact binary form.
    rec.frameSeconds = {1.0 / 60, 1.0 / 60, 1.0 / 60, 0.1, -0.0, 5e-324, 1.0 / 3, 1.0 / 3};
    rec.inputs = {{0, {PointerPhase::Down, 10.25f, 3.1e-7f}},
                  {0, {PointerPhase::Up, 10.25f, 1920.0f}},
                  {4, {PointerPhase::Move, -1.0f / 3, 1e30f}},
                  {7, {PointerPhase::Up, 0.1f, 0.2f}}};
    const std::string text = rec.Serialize();
    InputRecording back;
    std::string error;
    ASSERT_TRUE(InputRecording::Parse(text, back, error)) << error;
    EXPECT_EQ(back.seed, rec.seed);
    EXPECT_EQ(back.setup, rec.setup);
    EXPECT_EQ(back.width, rec.width);
    EXPECT_EQ(back.height, rec.height);
    EXPECT_EQ(back.devicePixelRatio, rec.devicePixelRatio);
    ASSERT_EQ(back.frameSeconds.size(), rec.frameSeconds.size());
    for (size_t i = 0; i < rec.frameSeconds.size(); ++i) {
        EXPECT_EQ(back.frameSeconds[i], rec.frameSeconds[i]) << i;
        // Negative zero equals zero, so the comparison above cannot notice a lost sign.
        EXPECT_EQ(std::signbit(back.frameSeconds[i]), std::signbit(rec.frameSeconds[i])) << i;
    }
    ASSERT_EQ(back.inputs.size(), rec.inputs.size());
    for (size_t i = 0; i < rec.inputs.size(); ++i) {
        EXPECT_EQ(back.inputs[i].frame, rec.inputs[i].frame);
        EXPECT_EQ(back.inputs[i].input.phase, rec.inputs[i].input.phase);
        EXPECT_EQ(back.inputs[i].input.x, rec.inputs[i].input.x);
        EXPECT_EQ(back.inputs[i].input.y, rec.inputs[i].input.y);
    }
    EXPECT_EQ(back.Serialize(), text);
    InputRecording steady;
    // 36000 frames of 1/60 s are ten minutes of play.
    steady.frameSeconds.assign(36000, 1.0 / 60);
    EXPECT_LT(steady.Serialize().size(), 200u) << "a fixed-rate session folds its frame lengths";

    // Every cut and every changed byte is refused with a reason, and leaves the target alone.
    InputRecording untouched;
    untouched.setup = "keep";
    // Counts as refused only if parsing fails, gives a reason and leaves the target as it was. The
    // preset "keep" and the empty frame list would reveal a target filled in before the error was
    // found.
    auto refused = [&](const std::string& damaged) {
        InputRecording target = untouched;
        std::string why;
        bool ok = InputRecording::Parse(damaged, target, why);
        return !ok && !why.empty() && target.setup == "keep" && target.frameSeconds.empty();
    };
    for (size_t n = 0; n < text.size(); ++n) EXPECT_TRUE(refused(text.substr(0, n))) << "cut at " << n;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string damaged = text;
        // Flips one bit, which often gives another plausible character: '0' becomes '4'. Such a
        // change can still read as a valid number, so the format alone would not expose it.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x04);
        EXPECT_TRUE(refused(damaged)) << "byte " << i;
    }
    EXPECT_TRUE(refused(text + "more\n"));
    EXPECT_TRUE(refused(""));
    EXPECT_TRUE(refused(std::string(100, '\0')));

    // Well-formed but inconsistent: checked even with a matching checksum.
    auto withSum = [](std::string body) {
        // Rebuilds the checksum line so that the bodies below get past that check. The bytes are
        // taken as unsigned char, because a negative char would be sign-extended and alter the
        // upper bits of the hash.
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : body) h = (h ^ c) * 1099511628211ull;
        char sum[32];
        std::snprintf(sum, sizeof sum, "end %016llx\n", static_cast<unsigned long long>(h));
        return body + sum;
    };
    const std::string head = "vexolune-input-recording 1\nseed 1\nscreen 10 10 0x1p+0\nsetup 0\n\n";
    // Shows first that this head and checksum are accepted with a good body, so the refusals below
    // must come from the bodies. Here 0x1p-6*2 means two frames of 1/64 s.
    ASSERT_TRUE(InputRecording::Parse(withSum(head + "frames 2\n0x1p-6*2\ninputs 1\n1 D 0x1p+0 0x1p+0\n"), back, error))
        << error;
    struct Bad {
        const char* body;
        const char* reason;
    };
    // In the third case one frame is announced, so its sole index is 0 and an input at frame 1 is
    // past the end. In the second the count and the lengths agree with each other, which leaves
    // their size as the reason for refusal.
    const Bad bad[] = {
        {"frames 2\n0x1p-6*3\ninputs 0\n", "more frame lengths"},
        {"frames 20000000\n0x1p-6*20000000\ninputs 0\n", "more than"},
        {"frames 1\n0x1p-6\ninputs 1\n1 D 0x1p+0 0x1p+0\n", "past the last"},
        {"frames 2\n0x1p-6*2\ninputs 2\n1 D 0x1p+0 0x1p+0\n0 U 0x1p+0 0x1p+0\n", "frame order"},
        {"frames 1\n0x1p-6\ninputs 1\n0 X 0x1p+0 0x1p+0\n", "D, M or U"},
        {"frames 1\n0x1p-6\ninputs 99999\n0 D 0x1p+0 0x1p+0\n", "more inputs"},
        {"frames 1\nfast\ninputs 0\n", "<seconds>"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(InputRecording::Parse(withSum(head + b.body), back, error)) << b.body;
        // Checks the reason as well, since a body refused for some other fault would prove nothing
        // about the rule it is meant for.
        EXPECT_NE(error.find(b.reason), std::string::npos) << error;
    }
}
