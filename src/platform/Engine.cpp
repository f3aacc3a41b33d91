// The engine as a whole: its services and host interfaces, the frame, application events.
#include "platform/Engine.h"

#include <functional>

#include "platform/InputRecording.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/RecordingAdsSdk.h"
#include "platform/RecordingAudio.h"
#include "platform/RecordingRenderer.h"
#include "platform/RecordingClipboard.h"
#include "platform/RecordingUrlOpener.h"
#include "platform/SecureRandom.h"
#include "platform/StderrLogSink.h"

namespace vex {

namespace {
// Read by Current() and CurrentEngineForRef(). Null before the first engine is made and again once
// the current one is destroyed.
Engine* g_current = nullptr;
}  // namespace

// The scheduler can take clock_ here because the header declares clock_ before it, and members are
// built in declaration order.
Engine::Engine()
    : scheduler_(clock_),
      defaultLog_(std::make_unique<StderrLogSink>()),
      defaultPrefs_(std::make_unique<MemoryPreferenceStore>()),
      defaultAudio_(std::make_unique<RecordingAudio>(&clock_)),
      defaultRenderer_(std::make_unique<RecordingRenderer>()),
      defaultAds_(std::make_unique<RecordingAdsSdk>(this)),
      defaultUrls_(std::make_unique<RecordingUrlOpener>()),
      defaultClipboard_(std::make_unique<RecordingClipboard>()) {
    log_ = defaultLog_.get();
    prefs_ = defaultPrefs_.get();
    audio_ = defaultAudio_.get();
    renderer_ = defaultRenderer_.get();
    ads_ = defaultAds_.get();
    urls_ = defaultUrls_.get();
    clipboard_ = defaultClipboard_.get();
    // If the system gives no random number, random_ keeps the state it was constructed with.
    uint64_t seed = 0;
    if (SecureRandom::NextU64(&seed)) random_.Seed(seed);
    MakeCurrent();
}

Engine::~Engine() {
    // Teardown runs with this engine as the current one, so code called by the destructions finds
    // it through Current(). Afterwards the earlier engine is put back: destroying B while A is
    // current leaves A current, destroying A itself leaves null.
    Engine* previous = g_current == this ? nullptr : g_current;
    MakeCurrent();
    shuttingDown_ = true;
    while (!roots_.empty()) DestroyObjectNow(roots_.back());
    // Functions still waiting are dropped without being run.
    posted_.clear();
    g_current = previous;
}

Engine* Engine::Current() { return g_current; }
void Engine::MakeCurrent() { g_current = this; }
Engine* CurrentEngineForRef() { return g_current; }

void Engine::Write(LogLevel level, std::string_view line) { log_->Write(level, line); }

void Engine::SetLogSink(LogSink* s) { log_ = s ? s : defaultLog_.get(); }
void Engine::SetPreferences(PreferenceStore* s) { prefs_ = s ? s : defaultPrefs_.get(); }
void Engine::SetAudio(AudioBackend* a) {
    // The stored volume is passed on at once, so a swapped backend does not start at a level of
    // its own.
    audio_ = a ? a : defaultAudio_.get();
    audio_->SetMasterVolume(masterVolume_);
}
void Engine::SetRenderer(RendererSettings* r) { renderer_ = r ? r : defaultRenderer_.get(); }
void Engine::SetAds(AdsSdk* a) { ads_ = a ? a : defaultAds_.get(); }
void Engine::SetUrlOpener(UrlOpener* u) { urls_ = u ? u : defaultUrls_.get(); }
void Engine::SetClipboard(Clipboard* c) { clipboard_ = c ? c : defaultClipboard_.get(); }

void Engine::SetMasterVolume(float volume) {
    masterVolume_ = volume < 0 ? 0.0f : (volume > 1 ? 1.0f : volume);
    audio_->SetMasterVolume(masterVolume_);
}

void Engine::Post(std::function<void()> fn) {
    // An empty function is refused here, since calling it in Frame would throw.
    if (fn) posted_.push_back(std::move(fn));
}

// ---------------------------------------------------------------- frame

void Engine::Frame(double realSeconds) {
    MakeCurrent();
    inFrame_ = true;
    // Runs before the clock advances, so input handlers still read the previous frame's deltaTime
    // and frameCount.
    HandleQueuedInput();
    clock_.BeginFrame(realSeconds);
    if (recording_) recording_->frameSeconds.push_back(realSeconds);
    if (!posted_.empty()) {
        std::vector<std::function<void()>> batch;
        // Swapping first lets a function call Post safely: the new one lands in posted_ and waits
        // for the next frame.
        batch.swap(posted_);
        for (auto& fn : batch) fn();
    }
    RunPendingStarts();
    // With 0.01 s steps and time scale 1, a first frame of 1/60 s gives one step and leaves about
    // 0.0067 s; the next frame then has about 0.0233 s and gives two.
    while (clock_.TakeFixedStep()) {
        RunList(fixedList_, kCallbackFixedUpdate);
        scheduler_.RunFixedStep();
        // Without this, deltaTime() would go on returning the fixed step length in Update.
        clock_.EndFixedStep();
    }
    // Catches components that became ready during the fixed steps, so their Start comes before
    // their first Update.
    RunPendingStarts();
    RunList(updateList_, kCallbackUpdate);
    scheduler_.RunFrame();
    RunList(lateList_, kCallbackLateUpdate);
    RunDueDestructions();
    // Comes last, so the old scene finishes its whole frame; -1 means no load was requested.
    if (requestedScene_ >= 0) ApplySceneLoad();
    inFrame_ = false;
}

// ---------------------------------------------------------------- application

void Engine::ForEachAwoken(const std::function<void(Component*)>& fn) {
    ++iterating_;
    // Goes by index and rereads the size, because a callback may change components_ and invalidate
    // iterators. Entries may be null.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].c;
        if (c && c->isActiveAndEnabled()) fn(c);
    }
    --iterating_;
}

void Engine::Pause() {
    MakeCurrent();
    if (paused_) return;
    // Set before the callbacks, so paused() already reads true inside them, and a repeated Pause()
    // notifies nobody.
    paused_ = true;
    ForEachAwoken([](Component* c) { c->OnApplicationPause(true); });
    EndHostCall();
}

void Engine::Resume() {
    MakeCurrent();
    if (!paused_) return;
    paused_ = false;
    ForEachAwoken([](Component* c) { c->OnApplicationPause(false); });
    EndHostCall();
}

void Engine::Quit() {
    MakeCurrent();
    ForEachAwoken([](Component* c) { c->OnApplicationQuit(); });
    EndHostCall();
}

const std::vector<DrawItem>& Engine::drawList() {
    // drawListFrame_ starts at UINT64_MAX, so a request before the first frame (count 0) still
    // builds. Later requests in the same frame reuse the list.
    if (drawListFrame_ != clock_.frameCount() || drawListFrame_ == UINT64_MAX) BuildDrawList();
    return drawBuilder_.items();
}

const std::string& Engine::drawStrings() {
    drawList();
    return drawBuilder_.strings();
}

std::string_view Engine::DrawString(uint32_t offset, uint32_t length) {
    const std::string& s = drawStrings();
    // Subtracting avoids the wrap that offset + length could have in 32 bits. With 10 bytes,
    // offset 8 and length 4, 4 exceeds the 2 left and the result is empty.
    if (offset > s.size() || length > s.size() - offset) return {};
    return std::string_view(s).substr(offset, length);
}

void Engine::BuildDrawList() {
    if (!drawn_ && !staleDrawLogged_) {
        staleDrawLogged_ = true;
        Write(LogLevel::Warning, "draw list of an engine its host said it never draws: decorations may be stale");
    }
    drawBuilder_.Build(roots_);
    drawListFrame_ = clock_.frameCount();
}

}  // namespace vex
