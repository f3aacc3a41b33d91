/*
 * Connects an engine to services the host owns and steps it frame by frame with lengths the caller
 * picks. Press, Type and Tap turn a place into pointer events that are queued, so a frame has to
 * run before their effect shows; Click calls the button at once instead. The engine holds plain
 * pointers to the services, so they must outlive it.
 */
#include "hosts/headless/HeadlessHost.h"

#include "platform/Button.h"
#include "platform/InputField.h"
#include "platform/native/SqlitePreferenceStore.h"

namespace vex {

HeadlessHost::HeadlessHost() : HeadlessHost(Options{}) {}

HeadlessHost::HeadlessHost(Options options) : options_(std::move(options)) {
    log_.echoToStderr = options_.logToStderr;
    engine_ = std::make_unique<Engine>();
    ads_ = std::make_unique<RecordingAdsSdk>(engine_.get());
    audio_.SetClock(&engine_->clock());
    engine_->SetLogSink(&log_);
    engine_->SetAudio(&audio_);
    engine_->SetRenderer(&renderer_);
    engine_->SetUrlOpener(&urls_);
    engine_->SetClipboard(&clipboard_);
    engine_->SetAds(ads_.get());
    engine_->Resize(options_.width, options_.height, options_.devicePixelRatio);
    engine_->SetDrawn(options_.drawn);
    engine_->random().Seed(options_.seed);
    if (options_.preferencesFile.empty())
        UseMemoryPreferences();
    else
        UseSqlitePreferences(options_.preferencesFile);
}

// ads_ is declared after engine_ and would by default be destroyed before it, so the engine is
// reset by hand while the services are still alive.
HeadlessHost::~HeadlessHost() {
    engine_.reset();  // objects go first: their OnDestroy may still use the host's services
}

void HeadlessHost::SetSeed(uint64_t seed) {
    options_.seed = seed;
    engine_->random().Seed(seed);
}

void HeadlessHost::UseMemoryPreferences() {
    auto store = std::make_unique<MemoryPreferenceStore>();
    // The engine gets the new store before the move below destroys the old one, so it does not
    // point at a freed store in between.
    engine_->SetPreferences(store.get());
    prefs_ = std::move(store);
}

bool HeadlessHost::UseSqlitePreferences(const std::string& path) {
    engine_->MakeCurrent();
    auto store = std::make_unique<SqlitePreferenceStore>(path);
    // Asked before the move leaves store null; an unusable store is installed all the same.
    bool ok = store->usable();
    engine_->SetPreferences(store.get());
    prefs_ = std::move(store);
    return ok;
}

void HeadlessHost::LoadScene(std::string_view name) { engine_->LoadSceneNow(name); }

void HeadlessHost::RunFrame(double realSeconds) { engine_->Frame(realSeconds); }

void HeadlessHost::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) engine_->Frame(options_.frameSeconds);
}

void HeadlessHost::RunSeconds(double realSeconds) {
    double done = 0;
    // The last step is cut to what is left: 0.04 s at 1/60 s gives two full frames and one of
    // about 0.0067 s. The 1e-9 keeps rounding from adding a tiny extra frame.
    while (done + 1e-9 < realSeconds) {
        double step = std::min(options_.frameSeconds, realSeconds - done);
        engine_->Frame(step);
        done += step;
    }
}

int HeadlessHost::RunGameSeconds(double gameSeconds, int maxFrames) {
    // Summed frame times may end a hair below the target; the margin saves a needless extra frame.
    double target = engine_->clock().time() + gameSeconds - 1e-9;
    int n = 0;
    while (engine_->clock().time() < target && n < maxFrames) {
        engine_->Frame(options_.frameSeconds);
        ++n;
    }
    return n;
}

bool HeadlessHost::RunUntil(const std::function<bool()>& cond, int maxFrames) {
    // The condition is also asked before the first frame, so one that already holds costs no
    // frame; the call after the loop sees the result of the last one.
    for (int i = 0; i < maxFrames; ++i) {
        if (cond()) return true;
        engine_->Frame(options_.frameSeconds);
    }
    return cond();
}

Vector2 HeadlessHost::ScreenPointOf(const GameObject* object) {
    Vector3 world = object->transform().position();
    return engine_->StageToScreen(Engine::WorldToStage(world));
}

void HeadlessHost::Tap(float x, float y) {
    engine_->PointerDown(x, y);
    engine_->PointerUp(x, y);
}

bool HeadlessHost::Press(std::string_view path) {
    GameObject* g = Find(path);
    if (!g) {
        log_.Write(LogLevel::Warning, "HeadlessHost::Press: no object at " + std::string(path));
        return false;
    }
    return Press(g);
}

bool HeadlessHost::Press(GameObject* g) {
    if (!g) return false;
    auto* button = g->GetComponent<Button>();
    if (!button) return false;
    Vector2 p = ScreenPointOf(g);
    // Looked up before the tap is queued. The tap goes out even when the button is covered, so
    // false does not mean that nothing was queued.
    bool onTop = engine_->HitTest(p.x, p.y) == button;
    Tap(p.x, p.y);
    return onTop;
}

bool HeadlessHost::Type(std::string_view path, std::string_view text, bool submit) {
    GameObject* g = Find(path);
    auto* field = g ? g->GetComponent<InputField>() : nullptr;
    if (!field) {
        log_.Write(LogLevel::Warning, "HeadlessHost::Type: no input field at " + std::string(path));
        return false;
    }
    Vector2 p = ScreenPointOf(g);
    // Unlike Press, this queues nothing for a covered field, since the tap would land on whatever
    // lies on top.
    if (engine_->InputFieldAt(p.x, p.y) != field) return false;
    Tap(p.x, p.y);
    engine_->QueueText(g->instanceId(), std::string(text), submit);
    return true;
}

bool HeadlessHost::Click(std::string_view path) {
    GameObject* g = Find(path);
    auto* button = g ? g->GetComponent<Button>() : nullptr;
    return button && button->Press();
}

std::vector<DrawItem> HeadlessHost::DrawItemsOf(const GameObject* object) {
    std::vector<DrawItem> out;
    if (!object) return out;
    for (const DrawItem& d : DrawList())
        if (d.objectId == object->instanceId()) out.push_back(d);
    return out;
}

}  // namespace vex
