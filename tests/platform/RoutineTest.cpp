// Routines and the clock on the virtual clock: exact game seconds, fixed steps, time scale,
// stopping and awaiting.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/HeadlessHost.h"
#include "platform/Platform.h"

using namespace vex;

namespace {

// An owner for the routines under test. Note does nothing until a test points log at its own
// vector.
struct Probe : ComponentOf<Probe> {
    std::vector<std::string>* log = nullptr;
    void Note(const std::string& s) {
        if (log) log->push_back(s);
    }
};

// Counts how many of its kind are alive, so tests can see a stopped routine's locals go.
struct Sentinel {
    int* alive;
    explicit Sentinel(int* a) : alive(a) { ++*alive; }
    ~Sentinel() { --*alive; }
};

struct Host : HeadlessHost {
    Probe* MakeProbe(const char* name = "P") { return engine().CreateObject(name)->AddComponent<Probe>(); }
};

}  // namespace

TEST(Routine, WaitSecondsResumesAfterExactGameTimeAtEachTimeScale) {
    struct Case {
        float scale;
        double realSeconds;
    };
    for (Case c : {Case{1.0f, 1.0}, Case{0.5f, 2.0}, Case{0.25f, 4.0}}) {
        Host host;
        Probe* p = host.MakeProbe();
        host.engine().clock().SetTimeScale(c.scale);
        double beganReal = -1, resumedReal = -1, beganGame = 0, resumedGame = 0;
        // The routine gets its data as parameters, not captures. Parameters are copied into the
        // coroutine's frame, while captures would stay in the lambda object, a temporary that is
        // gone once this statement ends and long before the routine resumes.
        p->StartRoutine([](Probe* p, double* br, double* rr, double* bg, double* rg) -> Routine {
            Clock& clock = p->engine().clock();
            *br = clock.unscaledTime();
            *bg = clock.time();
            co_await WaitSeconds(1.0f);
            *rr = clock.unscaledTime();
            *rg = clock.time();
        }(p, &beganReal, &resumedReal, &beganGame, &resumedGame));
        // Real seconds times 60 frames, with 0.5 added so that the cast rounds to nearest: scale
        // 0.5 needs 2 s, which is 120 frames. The wait must still be open after 119 of them and
        // over after one more.
        int frames = static_cast<int>(c.realSeconds * 60 + 0.5);
        host.RunFrames(frames - 1);
        // The start value of -1 stands for "not resumed yet", as the clock itself does not go
        // below zero here.
        EXPECT_LT(resumedReal, 0) << "scale " << c.scale << ": resumed early";
        host.RunFrames(1);
        EXPECT_NEAR(resumedReal - beganReal, c.realSeconds, 1e-6) << "scale " << c.scale;
        EXPECT_NEAR(resumedGame - beganGame, 1.0, 1e-6) << "scale " << c.scale;
    }
}

TEST(Routine, TimeScaleZeroStopsSecondsAndFixedStepsButNotFrames) {
    Host host;
    Probe* p = host.MakeProbe();
    int frames = 0, fixed = 0;
    bool secondsDone = false;
    p->StartRoutine([](int* n) -> Routine {
        for (;;) {
            co_await NextFrame();
            ++*n;
        }
    }(&frames));
    p->StartRoutine([](int* n) -> Routine {
        for (;;) {
            co_await NextFixedStep();
            ++*n;
        }
    }(&fixed));
    p->StartRoutine([](bool* d) -> Routine {
        co_await WaitSeconds(0.5f);
        *d = true;
    }(&secondsDone));
    // The three routines are already at their first wait when time stops. Waits for a frame go on,
    // while those for seconds or fixed steps hang until the scale is raised again.
    host.engine().clock().SetTimeScale(0);
    host.RunFrames(600);
    EXPECT_EQ(frames, 600);
    EXPECT_EQ(fixed, 0);
    EXPECT_FALSE(secondsDone);
    host.engine().clock().SetTimeScale(1);
    // Half a game second is 30 frames at 60 a second; the extra one absorbs rounding.
    host.RunFrames(31);
    EXPECT_TRUE(secondsDone);
    EXPECT_GT(fixed, 0);
}

TEST(Routine, FixedStepsPerGameSecondFollowTheStepLength) {
    struct Case {
        float step;
        float scale;
        // One divided by the step length, whatever the scale. At step 0.01 and scale 0.1 a game
        // second takes ten real ones but still holds 100 steps.
        int perGameSecond;
    };
    for (Case c : {Case{0.01f, 1, 100}, Case{0.02f, 1, 50}, Case{0.002f, 1, 500}, Case{0.01f, 0.5f, 100},
                   Case{0.01f, 0.1f, 100}}) {
        Host host;
        struct Counter : ComponentOf<Counter> {
            int n = 0;
            void FixedUpdate() override { ++n; }
        };
        auto* counter = host.engine().CreateObject("C")->AddComponent<Counter>();
        host.engine().clock().SetFixedDeltaTime(c.step);
        host.engine().clock().SetTimeScale(c.scale);
        host.RunGameSeconds(10);
        // Ten game seconds at step 0.002 should give 5000 calls. One step of slack allows for
        // rounding at the very end of the run.
        EXPECT_NEAR(counter->n, 10 * c.perGameSecond, 1) << "step " << c.step << " scale " << c.scale;
    }
}

TEST(Routine, StopFromOutsideAndFromInsideDestroysItsLocals) {
    Host host;
    Probe* p = host.MakeProbe();
    int alive = 0, after = 0;
    // StartRoutine runs the body up to its first wait before it returns, which is why alive is
    // already 1 below, without a frame.
    RoutineHandle h = p->StartRoutine([](int* alive, int* after) -> Routine {
        Sentinel s(alive);
        co_await WaitSeconds(10);
        ++*after;
    }(&alive, &after));
    EXPECT_TRUE(h);
    EXPECT_EQ(alive, 1);
    host.RunFrames(10);
    // Stopping destroys the coroutine's frame inside this call: the Sentinel's destructor has run
    // and the handle reads false as soon as it returns.
    p->StopRoutine(h);
    EXPECT_FALSE(h);
    EXPECT_EQ(alive, 0);
    // Runs past the 10 s wait, so a routine that was still scheduled would have raised after.
    host.RunGameSeconds(11);
    EXPECT_EQ(after, 0);

    // A routine that stops its own handle as its last act ends at its next wait.
    RoutineHandle self;
    int steps = 0;
    // The handle is passed by address because it is assigned only when StartRoutine returns.
    // During the first stretch of the body it is still empty, so the routine has to wait a frame
    // before it reads it.
    self = p->StartRoutine([](Probe* p, RoutineHandle* self, int* steps, int* alive) -> Routine {
        Sentinel s(alive);
        co_await NextFrame();
        ++*steps;
        // The routine is running at this point, so it carries on to its next co_await and is
        // destroyed there. That leaves steps at 1.
        p->StopRoutine(*self);
        co_await NextFrame();
        ++*steps;  // never reached
    }(p, &self, &steps, &alive));
    host.RunFrames(5);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(self);
}

TEST(Routine, AwaitingAnotherRoutineAndAChild) {
    Host host;
    Probe* p = host.MakeProbe();
    std::vector<std::string> log;
    p->log = &log;
    RoutineHandle inner = p->StartRoutine([](Probe* p) -> Routine {
        co_await WaitSeconds(0.5f);
        p->Note("inner done");
    }(p));
    p->StartRoutine([](Probe* p, RoutineHandle inner) -> Routine {
        // Waits on a routine that was started separately, through its handle. Further down a
        // Routine is awaited directly, which makes it a child of this one.
        co_await inner;
        p->Note("outer after inner");
        co_await [](Probe* p) -> Routine {
            p->Note("child start");
            co_await NextFrame();
            p->Note("child end");
        }(p);
        p->Note("outer after child");
        co_await inner;  // already over: goes on at once
        p->Note("outer end");
    }(p, inner));
    host.RunGameSeconds(1);
    std::vector<std::string> want = {"inner done", "outer after inner", "child start",
                                     "child end",  "outer after child", "outer end"};
    EXPECT_EQ(log, want);

    // A routine stopped from outside releases its awaiters.
    log.clear();
    RoutineHandle longOne = p->StartRoutine([]() -> Routine { co_await WaitSeconds(100); }());
    p->StartRoutine([](Probe* p, RoutineHandle h) -> Routine {
        co_await h;
        p->Note("released");
    }(p, longOne));
    // The waiter resumes inside this call: the log is checked right after it, with no frame run in
    // between.
    p->StopRoutine(longOne);
    EXPECT_EQ(log, std::vector<std::string>{"released"});
}

namespace {
// A panel fade the usual way: the action stops the fade in its handle and starts a new one,
// whose steps are children (a fade routine awaiting a tween awaiting the frames).
struct Fader : ComponentOf<Fader> {
    Ref<CanvasGroup> group;
    RoutineHandle cFade;
    int* alive = nullptr;
    // Looks the group up once, so the CanvasGroup must be on the object before the Fader is added.
    void Awake() override { group = GetComponent<CanvasGroup>(); }
    // Moves alpha by the share of time that has passed, with the first move made before the first
    // wait. The share is capped at 1, so a last frame that overshoots, say 0.51 s of 0.5 s, still
    // lands on the target. The Sentinel shows whether this innermost routine is alive.
    static Routine FadeTo(Ref<CanvasGroup> group, float target, float seconds, int* alive) {
        Sentinel s(alive);
        float start = group->alpha, t = 0;
        while (t < seconds) {
            t += Time::deltaTime();
            group->alpha = Mathf::Lerp(start, target, Mathf::Clamp01(t / seconds));
            co_await NextFrame();
        }
    }
    Routine Step(float target, float seconds) { co_await FadeTo(group, target, seconds, alive); }
    Routine HandleFade(float target, float seconds) { co_await Step(target, seconds); }
    void Fade(float target, float seconds) {
        // The old fade has to stop before the new one starts, or both would write the same alpha
        // every frame. On the first call the handle is still empty, and stopping it does nothing.
        StopRoutine(&cFade);
        cFade = StartRoutine(HandleFade(target, seconds));
    }
};
}  // namespace

TEST(Routine, StoppingARoutineStopsTheChildItAwaitsAndSoOnDown) {
    Host host;
    GameObject* panel = host.engine().CreateObject("Panel");
    panel->AddComponent<CanvasGroup>()->alpha = 0;
    int alive = 0;
    Fader* f = panel->AddComponent<Fader>();
    f->alive = &alive;
    f->Fade(1, 1.0f);
    host.RunGameSeconds(0.3);
    EXPECT_EQ(alive, 1);
    // Three routines run for one fade: HandleFade awaits Step, which awaits FadeTo. Only FadeTo
    // holds a Sentinel, so alive is 1.
    EXPECT_EQ(host.engine().routines().runningCount(), 3u);
    f->Fade(0, 0.5f);  // replaces the fade-in at 0.3 s
    EXPECT_EQ(alive, 1) << "the fade-in's steps went with it";
    EXPECT_EQ(host.engine().routines().runningCount(), 3u);
    // Long enough for the old fade-in to have finished as well, had any part of it survived; it
    // would then have pulled alpha back up.
    host.RunGameSeconds(2);
    EXPECT_EQ(f->group->alpha, 0.0f) << "the fade-out has the last word";
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(host.engine().routines().runningCount(), 0u);

    // Awaiting a handle is not ownership: the awaited routine has its own starter and field, and
    // others may wait for it too; stopping one waiter leaves it running for the rest.
    Probe* p = host.MakeProbe();
    RoutineHandle shared = p->StartRoutine([]() -> Routine { co_await WaitSeconds(1); }());
    // Captures nothing and takes the handle by value, so it can be started twice and each routine
    // keeps its own copy.
    auto waiter = [](RoutineHandle h) -> Routine { co_await h; };
    RoutineHandle a = p->StartRoutine(waiter(shared));
    RoutineHandle b = p->StartRoutine(waiter(shared));
    // Ends one waiter. The shared routine and the other waiter must both run on until the 1 s is
    // over.
    p->StopRoutine(a);
    EXPECT_TRUE(shared);
    EXPECT_TRUE(b);
    host.RunGameSeconds(1.1);
    EXPECT_FALSE(shared);
    EXPECT_FALSE(b);
}

TEST(Routine, DestroyingOrHidingTheOwnerStopsItsRoutines) {
    for (bool destroy : {true, false}) {
        Host host;
        Probe* p = host.MakeProbe();
        int alive = 0, ticks = 0;
        RoutineHandle h = p->StartRoutine([](int* alive, int* ticks) -> Routine {
            Sentinel s(alive);
            for (;;) {
                co_await NextFixedStep();
                ++*ticks;
            }
        }(&alive, &ticks));
        // A child awaited by the routine belongs to the owner too.
        RoutineHandle parent = p->StartRoutine([](int* alive) -> Routine {
            co_await [](int* alive) -> Routine {
                Sentinel s(alive);
                co_await WaitSeconds(50);
            }(alive);
        }(&alive));
        host.RunFrames(3);
        // One Sentinel is in the ticking routine and one in the awaited child; the parent itself
        // holds none.
        EXPECT_EQ(alive, 2);
        if (destroy)
            host.engine().Destroy(p->gameObject());
        else
            p->gameObject()->SetActive(false);
        EXPECT_FALSE(h);
        EXPECT_FALSE(parent);
        EXPECT_EQ(alive, 0);
        int before = ticks;
        // Ten frames of running time would bring more fixed steps, so an unchanged count shows
        // that the ticking routine is really gone.
        host.RunFrames(10);
        EXPECT_EQ(ticks, before);
        EXPECT_EQ(host.engine().routines().runningCount(), 0u);
    }
}

TEST(Routine, StartingOnAnInactiveObjectIsRefusedAndLogged) {
    Host host;
    Probe* p = host.MakeProbe("Hidden");
    p->gameObject()->SetActive(false);
    bool ran = false;
    // Normally the body would run to its first wait at once. Here it must not run at all: ran
    // stays false, the handle is empty, and the log names the object.
    RoutineHandle h = p->StartRoutine([](bool* r) -> Routine {
        *r = true;
        co_return;
    }(&ran));
    EXPECT_FALSE(h);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(host.LogContains("Hidden"));
}

TEST(Clock, OnlyTheScaledTimeIsCapped) {
    Host host;
    Clock& clock = host.engine().clock();
    Probe* p = host.MakeProbe();
    double resumedReal = -1, resumedGame = -1;
    p->StartRoutine([](Clock* clock, double* real, double* game) -> Routine {
        // This wait ends in the first 5 s frame, and the game-time wait begins in that same frame,
        // when the game clock stands at 1/3 s.
        co_await WaitSecondsRealtime(2);
        *real = clock->unscaledTime();
        co_await WaitSeconds(2);
        *game = clock->time();
    }(&clock, &resumedReal, &resumedGame));
    host.RunFrame(5.0);  // a hidden tab comes back
    EXPECT_FLOAT_EQ(clock.unscaledDeltaTime(), 5.0f);
    EXPECT_FLOAT_EQ(clock.deltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(clock.unscaledTime(), 5.0);
    EXPECT_EQ(resumedReal, 5.0) << "a real-time wait resumes after a long frame";
    host.RunFrame(5.0);
    EXPECT_LT(resumedGame, 0) << "game time moved only 1/3 s";
    // Adds nothing to either clock, so real time stays at 10 s and game time at twice 1/3 s. It
    // still counts as a frame in the total below.
    host.RunFrame(std::numeric_limits<double>::infinity());  // counts as no time, like NaN
    EXPECT_EQ(clock.unscaledTime(), 10.0);
    EXPECT_EQ(clock.time(), 2.0 / 3.0);
    host.RunFrames(6 * 60);
    // The wait began at 1/3 s and lasts 2 s, so it ends at 2 1/3 s or up to one frame later.
    EXPECT_NEAR(resumedGame, 2.0 + 1.0 / 3.0, 1.0 / 60 + 1e-9);

    host.RunFrame(2.0);
    EXPECT_FLOAT_EQ(clock.deltaTime(), 1.0f / 3.0f);
    clock.SetTimeScale(0.5f);
    host.RunFrame(0.1);
    // The scale applies to the frame's length: 0.1 s at 0.5 gives 0.05 s, well under the cap.
    EXPECT_FLOAT_EQ(clock.deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(clock.unscaledDeltaTime(), 0.1f);
    // Three odd frames first, then 360 normal ones, then the two just above.
    EXPECT_EQ(clock.frameCount(), 3u + 6 * 60 + 2);
    EXPECT_EQ(clock.targetFrameRate(), 60);
}

TEST(Tween, ApproachTweenFirstStepHoldsAndThresholdLandsExactly) {
    Host host;
    Probe* p = host.MakeProbe();
    GameObject* g = p->gameObject();
    g->transform().localScale = {0.01f, 0.01f, 0.01f};
    std::vector<float> seen;
    p->StartRoutine(Tween::LocalScale(g, {1, 1, 1}, 0.75f, 0.01f));
    seen.push_back(g->transform().localScale.x);  // the first step runs at once
    // The tween should need about 75 steps of 0.01 s for its 0.75 s; the limit of 200 ends the
    // loop if it does not land.
    for (int i = 0; i < 200 && (seen.empty() || seen.back() != 1.0f); ++i) {
        host.RunFrame(0.01);  // one fixed step per frame
        seen.push_back(g->transform().localScale.x);
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0], 0.01f);  // elapsed 0: unchanged
    // After one step 0.01/0.75 of the way is covered: 0.99 times that is 0.0132, so x becomes
    // about 0.0232.
    EXPECT_FLOAT_EQ(seen[1], 0.01f + 0.99f * (0.01f / 0.75f));
    EXPECT_EQ(seen.back(), 1.0f);  // landed exactly
    // Without a threshold it runs to elapsed > D and ends on the target.
    g->transform().localScale = {0, 0, 0};
    RoutineHandle h = p->StartRoutine(Tween::LocalScale(g, {2, 2, 2}, 0.1f));
    // Thirty frames are 0.5 s, five times the tween's length, so its handle must be empty by then.
    host.RunFrames(30);
    EXPECT_FALSE(h);
    EXPECT_EQ(g->transform().localScale.x, 2.0f);
}
