// Replays a recorded match inside the module and tells the table's digest after every frame, so
// that the browser's build can be held against the native one: the same recording must give the
// same table, frame by frame. The replay runs on an engine of its own with the in-memory stand-ins
// the headless host uses (preferences, log, audio, ads), apart from the page's game.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cards/GameplayManager.h"
#include "cards/TableDigest.h"
#include "platform/Engine.h"
#include "platform/InputRecording.h"
#include "platform/InputReplay.h"
#include "platform/MemoryLogSink.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/RecordingAdsSdk.h"
#include "platform/RecordingAudio.h"
#include "platform/RecordingRenderer.h"
#include "platform/RecordingUrlOpener.h"
#include "scenes/MatchSetup.h"

#define VEX_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// The services of a replay, made and torn down with it; the engine goes first.
struct ReplaySession {
    vex::MemoryLogSink log;
    vex::RecordingAudio audio;
    vex::RecordingRenderer renderer;
    vex::RecordingUrlOpener urls;
    vex::MemoryPreferenceStore prefs;
    std::unique_ptr<vex::Engine> engine;
    std::unique_ptr<vex::RecordingAdsSdk> ads;
    std::unique_ptr<vex::InputReplay> replay;
    std::string digest;  // text of the table's digest after the last step
    std::string hash;    // its hash in hex

    ~ReplaySession() {
        replay.reset();
        engine.reset();
    }
};

std::unique_ptr<ReplaySession> g_replay;
std::string g_buffer;
std::string g_error;

void TakeDigest(ReplaySession& s) {
    s.digest = vex::TableDigest::Text(vex::GameplayManager::Instance.get());
    s.hash = vex::TableDigest::Hex(vex::TableDigest::Hash(s.digest));
}

}  // namespace

// Bytes the page writes a recording into before vex_replay_begin; valid until the next call.
VEX_EXPORT("vex_replay_buffer") uintptr_t vex_replay_buffer(uint32_t size) {
    g_buffer.assign(size, '\0');
    return reinterpret_cast<uintptr_t>(g_buffer.data());
}

// Starts a replay of the recording text; returns its frame count, or -1 (vex_replay_error says why).
VEX_EXPORT("vex_replay_begin") int32_t vex_replay_begin(const char* text, uint32_t length) {
    g_replay.reset();
    g_error.clear();
    vex::InputRecording rec;
    if (!vex::InputRecording::Parse(std::string_view(text, length), rec, g_error)) return -1;
    auto s = std::make_unique<ReplaySession>();
    s->engine = std::make_unique<vex::Engine>();
    vex::Engine& e = *s->engine;
    e.MakeCurrent();
    s->ads = std::make_unique<vex::RecordingAdsSdk>(&e);
    s->audio.SetClock(&e.clock());
    e.SetLogSink(&s->log);
    e.SetAudio(&s->audio);
    e.SetRenderer(&s->renderer);
    e.SetUrlOpener(&s->urls);
    e.SetAds(s->ads.get());
    e.Resize(rec.width, rec.height, rec.devicePixelRatio);
    e.random().Seed(rec.seed);
    e.SetPreferences(&s->prefs);
    if (!vex::MatchSetup::Perform(e, rec.setup, g_error)) return -1;
    s->replay = std::make_unique<vex::InputReplay>(e, rec);
    const int32_t frames = static_cast<int32_t>(rec.frameSeconds.size());
    g_replay = std::move(s);
    return frames;
}

// Plays the next recorded frame; 1 when it did, 0 once the recording is over.
VEX_EXPORT("vex_replay_step") int32_t vex_replay_step() {
    if (!g_replay || g_replay->replay->done()) return 0;
    g_replay->engine->MakeCurrent();
    g_replay->replay->Step();
    TakeDigest(*g_replay);
    return 1;
}

// The hash (16 hex digits) and the text of the table's digest after the last step.
VEX_EXPORT("vex_replay_hash") uintptr_t vex_replay_hash() {
    return g_replay ? reinterpret_cast<uintptr_t>(g_replay->hash.data()) : 0;
}
VEX_EXPORT("vex_replay_digest") uintptr_t vex_replay_digest() {
    return g_replay ? reinterpret_cast<uintptr_t>(g_replay->digest.data()) : 0;
}
VEX_EXPORT("vex_replay_digest_length") uint32_t vex_replay_digest_length() {
    return g_replay ? static_cast<uint32_t>(g_replay->digest.size()) : 0;
}

// Puts the errors the game logged during the replay, one a line, where vex_replay_error reads.
VEX_EXPORT("vex_replay_collect_errors") uint32_t vex_replay_collect_errors() {
    g_error.clear();
    if (g_replay)
        for (const auto& line : g_replay->log.lines())
            if (line.level == vex::LogLevel::Error) g_error += line.text + "\n";
    return static_cast<uint32_t>(g_error.size());
}
// Why vex_replay_begin failed, or what vex_replay_collect_errors gathered.
VEX_EXPORT("vex_replay_error") uintptr_t vex_replay_error() { return reinterpret_cast<uintptr_t>(g_error.data()); }
VEX_EXPORT("vex_replay_error_length") uint32_t vex_replay_error_length() {
    return static_cast<uint32_t>(g_error.size());
}

VEX_EXPORT("vex_replay_end") void vex_replay_end() { g_replay.reset(); }
