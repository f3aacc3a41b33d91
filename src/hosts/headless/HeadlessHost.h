#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/MemoryLogSink.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/RecordingAdsSdk.h"
#include "platform/RecordingAudio.h"
#include "platform/RecordingRenderer.h"
#include "platform/RecordingClipboard.h"
#include "platform/RecordingUrlOpener.h"

namespace vex {

// Native host without a screen: drives an Engine on a virtual clock as fast as the CPU allows.
// Tests and vexolune-sim use it to run frames, press buttons by path and read what the game
// drew, played and logged.
class HeadlessHost {
public:
    struct Options {
        uint64_t seed = 1;
        bool logToStderr = false;
        std::string preferencesFile{};  // empty: in memory
        int width = 1080, height = 1920;
        float devicePixelRatio = 1.0f;
        double frameSeconds = 1.0 / 60.0;
        // False for runs that never look at the draw list (the simulator): the engine may then
        // skip work that only changes how the table looks.
        bool drawn = true;
    };

    HeadlessHost();
    explicit HeadlessHost(Options options);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    Engine& engine() { return *engine_; }
    const Options& options() const { return options_; }
    void SetSeed(uint64_t seed);
    void SetFrameSeconds(double seconds) { options_.frameSeconds = seconds; }

    // Preferences: in memory (fresh) or an SQLite file. Returns false if the file is unusable
    // (the store then keeps values in memory and has logged why).
    void UseMemoryPreferences();
    bool UseSqlitePreferences(const std::string& path);
    PreferenceStore& preferences() { return engine_->preferences(); }

    // Loads a registered scene at once.
    void LoadScene(std::string_view name);

    void RunFrame() { RunFrame(options_.frameSeconds); }
    void RunFrame(double realSeconds);
    void RunFrames(int frames);
    // Real seconds of frames (at the frame length; game time follows the time scale).
    void RunSeconds(double realSeconds);
    // Frames until this much game time has passed; stops after maxFrames (time scale 0).
    // Returns the frames run.
    int RunGameSeconds(double gameSeconds, int maxFrames = 10'000'000);
    // Frames until cond() holds (checked after each frame); false if maxFrames ran out.
    bool RunUntil(const std::function<bool()>& cond, int maxFrames = 100'000);

    GameObject* Find(std::string_view path) { return engine_->Find(path); }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        return engine_->FindObjectsOfType<T>(includeInactive);
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) {
        return engine_->FindObjectOfType<T>(includeInactive);
    }

    // Presses the button of this object the way a finger would: queues a down and an up on its
    // centre, which the next frame hands to the game (run a frame to see the click). True if its
    // button is the one on top there now (false: missing, inactive, not interactable, covered).
    bool Press(std::string_view path);
    bool Press(GameObject* object);
    // Calls the button directly if it is interactable, whether covered or not.
    bool Click(std::string_view path);
    // Types into the input field of this object the way the web page does: queues a tap on its
    // centre (which focuses it) and the text (submit: the player then ends the edit, as with
    // the keyboard's enter key or by tapping elsewhere); the next frame hands out the tap, then
    // the text. False if the field is missing, inactive, not interactable or covered.
    bool Type(std::string_view path, std::string_view text, bool submit = true);
    // Screen point (device pixels) of an object's centre.
    Vector2 ScreenPointOf(const GameObject* object);
    // Queues a down and an up at this screen point for the next frame.
    void Tap(float x, float y);

    // Always from the current state, also between frames.
    const std::vector<DrawItem>& DrawList() { return engine_->RebuildDrawList(); }
    std::string_view TextOf(const DrawItem& item) { return engine_->DrawString(item.textOffset, item.textLength); }
    std::string_view SpriteOf(const DrawItem& item) {
        return engine_->DrawString(item.spriteOffset, item.spriteLength);
    }
    // The draw list entries of one object (image first, then text); rebuilds the list.
    std::vector<DrawItem> DrawItemsOf(const GameObject* object);

    RecordingAudio& audio() { return audio_; }
    MemoryLogSink& log() { return log_; }
    bool LogContains(std::string_view fragment) const { return log_.Contains(fragment); }
    RecordingAdsSdk& ads() { return *ads_; }
    RecordingRenderer& renderer() { return renderer_; }
    RecordingUrlOpener& urls() { return urls_; }
    RecordingClipboard& clipboard() { return clipboard_; }

private:
    Options options_;
    MemoryLogSink log_;
    RecordingAudio audio_;
    RecordingRenderer renderer_;
    RecordingUrlOpener urls_;
    RecordingClipboard clipboard_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<RecordingAdsSdk> ads_;
};

}  // namespace vex
