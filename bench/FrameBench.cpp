// Cost of the engine's frame and fixed step: 1,000 idle interface objects and 50 running tweens.
#include <benchmark/benchmark.h>

#include <memory>

#include "hosts/headless/HeadlessHost.h"
#include "platform/Platform.h"

using namespace vex;

namespace {

// Keeps one approach tween running for as long as the benchmark lasts.
struct Mover : ComponentOf<Mover> {
    void Start() override { StartRoutine(Tween::AnchoredPosition(gameObject(), {500, 900}, 1e9f)); }
};

std::unique_ptr<HeadlessHost> MakeScene(float fixedStep) {
    auto host = std::make_unique<HeadlessHost>();
    Engine& e = host->engine();
    e.clock().SetFixedDeltaTime(fixedStep);
    GameObject* canvas = e.CreateObject("Canvas");
    for (int i = 0; i < 1000; ++i) {
        GameObject* g = e.CreateObject("Idle", canvas);
        g->transform().SetAnchoredPosition({static_cast<float>(i % 40) * 20, static_cast<float>(i / 40) * 30});
        g->AddComponent<Image>()->sprite = "card";
        if (i % 4 == 0) g->AddComponent<Text>()->text = "7";
        g->AddComponent<Button>();
    }
    for (int i = 0; i < 50; ++i) {
        GameObject* g = e.CreateObject("Moving", canvas);
        g->AddComponent<Image>();
        g->AddComponent<Mover>();
    }
    host->RunFrames(2);
    return host;
}

// One frame at 60 Hz with the default 0.01 s step (1 or 2 fixed steps, 5/3 on average).
void BM_Frame(benchmark::State& state) {
    auto host = MakeScene(0.01f);
    for (auto _ : state) host->RunFrame(1.0 / 60.0);
    state.counters["fixedStepsPerFrame"] = 5.0 / 3.0;
}
BENCHMARK(BM_Frame);

// One frame that takes no fixed step: the per-frame work alone.
void BM_FrameWithoutFixedStep(benchmark::State& state) {
    auto host = MakeScene(1000.0f);
    for (auto _ : state) host->RunFrame(1.0 / 60.0);
}
BENCHMARK(BM_FrameWithoutFixedStep);

// One fixed step: frames of 0.01 s with 0.0001 s steps take 100 steps each; the time reported is
// per step.
void BM_FixedStep(benchmark::State& state) {
    auto host = MakeScene(0.0001f);
    for (auto _ : state) host->RunFrame(0.01);
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["perStep_ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * 100,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FixedStep);

// Building the draw list the web host paints each frame (1,050 images, 250 labels).
void BM_DrawList(benchmark::State& state) {
    auto host = MakeScene(0.01f);
    for (auto _ : state) {
        host->RunFrame(1.0 / 60.0);
        benchmark::DoNotOptimize(host->DrawList().data());
    }
}
BENCHMARK(BM_DrawList);

}  // namespace

BENCHMARK_MAIN();
