#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AdsSdk.h"
#include "platform/AudioBackend.h"
#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/DrawItem.h"
#include "platform/DrawListBuilder.h"
#include "platform/GameObject.h"
#include "platform/HitTester.h"
#include "platform/LogSink.h"
#include "platform/PointerInput.h"
#include "platform/PreferenceStore.h"
#include "platform/RandomSource.h"
#include "platform/Ref.h"
#include "platform/RendererSettings.h"
#include "platform/RoutineScheduler.h"
#include "platform/UrlOpener.h"
#include "platform/Clipboard.h"
#include "platform/Vector2.h"
#include "platform/Vector3.h"

namespace vex {

class InputField;
struct InputRecording;
struct InstantiateSession;
class RecordingAudio;
class RecordingAdsSdk;
class RecordingRenderer;
class RecordingUrlOpener;
class RecordingClipboard;
class MemoryPreferenceStore;
class StderrLogSink;

// The engine: objects, components, routines, clock, scenes, input, draw list and the host
// interfaces. One per host; the host drives it one frame at a time. The engine a call works on
// is Engine::Current() (set by the constructor and by every host call), which the static
// conveniences (Time, Random, Preferences, Screen, SceneManager, Log) read.
//
// Frame(realSeconds) runs one frame in the order written down once, in docs/platform.md
// ("Frame order"); step 0 hands out the input queued since the last frame.
class Engine {
public:
    static constexpr float kStageWidth = 1080.0f;
    static constexpr float kStageHeight = 1920.0f;
    using SceneBuilder = std::function<void(Engine&)>;

    // Seeds its random source from the system; hosts that need reproducible runs reseed it.
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();
    void MakeCurrent();

    // ---------------- host side ----------------
    void Frame(double realSeconds);
    // Pointer input in screen device pixels, origin top-left. These only queue: no game code
    // runs in the host's event. The next Frame hands the queue to the interface before anything
    // else, in order. A click is a down and an up on the same button; it goes to the topmost
    // hit, which must be an interactable button.
    void QueuePointer(PointerInput input);
    void PointerDown(float x, float y) { QueuePointer({PointerPhase::Down, x, y}); }
    void PointerMove(float x, float y) { QueuePointer({PointerPhase::Move, x, y}); }
    void PointerUp(float x, float y) { QueuePointer({PointerPhase::Up, x, y}); }
    size_t queuedInputCount() const { return inputQueue_.size() + textQueue_.size(); }
    // The control a press at this screen point would go to now (null: nothing or blocked). A
    // query: it runs no game code.
    Component* HitTest(float x, float y);
    uint64_t hitTestCount() const { return hitTester_.count(); }
    // Where the release that clicks a button lies (screen device pixels): read by its click
    // listeners, which run inside that release.
    Vector2 releasePoint() const { return releasePoint_; }
    // While set, every Frame appends its real seconds and every input it hands out (with the
    // index of that frame) to *recording. Null stops. Not owned.
    void SetInputRecording(InputRecording* recording);
    void Resize(int width, int height, float devicePixelRatio = 1.0f);
    void Pause();   // OnApplicationPause(true) to every component
    void Resume();  // OnApplicationPause(false)
    void Quit();    // OnApplicationQuit to every component (the host then stops calling Frame)
    // Runs fn at the start of the next frame (between frames, on the main thread).
    void Post(std::function<void()> fn);
    // Frees what Destroy made inert, now (test and host code between frames only).
    void FlushDestroyed() { EndHostCall(); }

    // Host interfaces; null restores the built-in recording/in-memory default. Not owned.
    void SetLogSink(LogSink* sink);
    void SetPreferences(PreferenceStore* store);
    void SetAudio(AudioBackend* audio);
    void SetRenderer(RendererSettings* renderer);
    void SetAds(AdsSdk* ads);
    void SetUrlOpener(UrlOpener* opener);
    void SetClipboard(Clipboard* clipboard);

    // The draw list of the last frame, built on first request after it.
    const std::vector<DrawItem>& drawList();
    // Builds it again from the current state (tests that change objects between frames).
    const std::vector<DrawItem>& RebuildDrawList() {
        BuildDrawList();
        return drawBuilder_.items();
    }
    const std::string& drawStrings();
    std::string_view DrawString(uint32_t offset, uint32_t length);
    // The input field the player tapped last (null when none); the host collects text for it.
    InputField* focusedInputField() const;
    // The input field a tap at this screen point would focus now (null: none, or not
    // interactable). A query: it runs no game code, so a host may ask inside its touch event
    // (a phone opens its keyboard only there).
    InputField* InputFieldAt(float x, float y);
    // Text the player typed into the field of this object, queued like pointer input: the next
    // frame hands it out first, in the order it came among the pointer events (so a tap on a
    // confirm button that ends the typing finds the text in place). submit ends the edit (SetText, onEndEdit,
    // focus cleared); otherwise only the text changes (onValueChanged). Text for a field that is
    // gone, hidden or not interactable by then is dropped, and the log says so.
    void QueueText(uint32_t fieldObjectId, std::string text, bool submit);
    // Ends editing of the focused field with this text, at the start of the next frame.
    void SubmitText(std::string_view text);

    // ---------------- services ----------------
    Clock& clock() { return clock_; }
    RandomSource& random() { return random_; }
    RoutineScheduler& routines() { return scheduler_; }
    LogSink& logSink() { return *log_; }
    PreferenceStore& preferences() { return *prefs_; }
    AudioBackend& audio() { return *audio_; }
    RendererSettings& renderer() { return *renderer_; }
    AdsSdk& ads() { return *ads_; }
    UrlOpener& urls() { return *urls_; }
    Clipboard& clipboard() { return *clipboard_; }
    float masterVolume() const { return masterVolume_; }
    void SetMasterVolume(float volume);
    // Application::Quit from game code; the host reads it.
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    bool paused() const { return paused_; }
    // A host that never draws (a simulation) says so: work that only changes how objects look
    // may then be skipped. Asking such an engine for its draw list logs that it may be stale.
    void SetDrawn(bool drawn) { drawn_ = drawn; }
    bool drawn() const { return drawn_; }

    // Screen in device pixels; the 1080 x 1920 stage is scaled to fit and centred.
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    float devicePixelRatio() const { return dpr_; }
    float stageScale() const;  // device pixels per stage unit
    // Screen pixels -> stage (top-left origin, y down) and world (centre origin, y up).
    Vector2 ScreenToStage(float x, float y) const;
    Vector2 StageToScreen(Vector2 stage) const;
    static Vector2 StageToWorld(Vector2 stage) { return {stage.x - kStageWidth / 2, kStageHeight / 2 - stage.y}; }
    static Vector2 WorldToStage(Vector3 world) { return {world.x + kStageWidth / 2, kStageHeight / 2 - world.y}; }

    // ---------------- objects ----------------
    // A new active root object (or child of parent).
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // A template: a dormant object tree copied by Instantiate; never called or drawn itself.
    // Templates are scene content like other objects (destroyed by a scene load unless their
    // root is persistent, e.g. under a persistent controller).
    GameObject* CreateTemplate(std::string name, GameObject* parent = nullptr);
    // Copies the object with its children and components (by their copy constructors). The
    // copy of a template is a live object. Awake of the copies runs at once (if active).
    // keepWorldPlacement keeps the original's world placement under the new parent;
    // otherwise its local values are used.
    GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr, bool keepWorldPlacement = false);
    // Destroys an object (with its children) or a single component at the end of the frame in
    // which the delay (game seconds) has passed. Without delay it is inert at once: no more
    // callbacks, routines stopped, not drawn, not found; Ref<> reads null after the frame (or,
    // between frames, after the host call that asked for it, or after FlushDestroyed).
    void Destroy(Object* target, float delaySeconds = 0);
    // Marks the object's root to survive scene loads.
    void DontDestroyOnLoad(GameObject* object);
    // "Canvas/EndGameUI/Panel": a root by name, then children by name (inactive ones too,
    // templates and destroyed objects not).
    GameObject* Find(std::string_view path) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    // All live components of type T in creation order (active objects only unless asked).
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& e : components_)
            if (e.c && Findable(e.c, includeInactive))
                if (T* p = dynamic_cast<T*>(e.c)) out.push_back(p);
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& e : components_)
            if (e.c && Findable(e.c, includeInactive))
                if (T* p = dynamic_cast<T*>(e.c)) return p;
        return nullptr;
    }
    size_t objectCount() const { return objectCount_; }

    // ---------------- scenes ----------------
    // Returns the build index (registration order from 0).
    int RegisterScene(std::string name, SceneBuilder builder);
    // Applied at the end of the frame: non-persistent objects are destroyed, then the builder
    // makes the new scene; every Awake of it runs before any Start. Unknown names are logged.
    void LoadScene(std::string_view name);
    void LoadScene(int buildIndex);
    // At once, for hosts and tests outside a frame.
    void LoadSceneNow(std::string_view name);
    const std::string& activeSceneName() const { return activeScene_; }
    int activeSceneIndex() const { return activeSceneIndex_; }
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    std::string SceneNameAt(int buildIndex) const;
    uint64_t sceneLoadCount() const { return sceneLoads_; }

private:
    // Components, objects and the log reach these through EngineInternals (not game code).
    friend class EngineInternals;
    RoutineHandle StartRoutineFor(Component* owner, Routine routine);
    void SetComponentEnabled(Component* c, bool on);
    void ActiveChanged(GameObject* g);
    void SetParentOf(GameObject* g, GameObject* parent, bool worldPositionStays);
    void SetSiblingIndexOf(GameObject* g, int index);
    void AttachComponent(GameObject* g, std::unique_ptr<Component> c);
    void Write(LogLevel level, std::string_view line);

    struct Entry {
        uint64_t serial;
        Component* c;
    };
    struct PendingDestroy {
        double due;
        uint64_t seq;
        uint64_t frame;
        Ref<Object> target;
    };

    // EngineObjects.cpp
    bool Findable(const Component* c, bool includeInactive) const;
    GameObject* NewObject(std::string name, GameObject* parent, bool templ);
    void Link(GameObject* g, GameObject* parent, int index);
    void Unlink(GameObject* g);
    void RefreshHierarchy(GameObject* g);
    void ComputeState(GameObject* g, bool parentActive, bool parentDormant, std::vector<Ref<GameObject>>& on,
                      std::vector<Ref<GameObject>>& off);
    void AttachInternal(GameObject* g, std::unique_ptr<Component> c, bool wake);
    static void RefreshWidgets(GameObject* g);
    // Files one component among its object's widgets, after those before it.
    static void NoteWidget(GameObject* g, Component* p);
    GameObject* CloneTree(const GameObject* src, GameObject* parent, InstantiateSession& session);
    // EngineCallbacks.cpp
    void WakeComponent(Component* c);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void FlushPendingAwakes();
    void Register(Component* c);
    void Unregister(Component* c);
    void RunPendingStarts();
    void RunList(std::vector<Entry>& list, uint32_t which);
    static void Compact(std::vector<Entry>& list);
    static void InsertSorted(std::vector<Entry>& list, Component* c);
    static void RemoveSorted(std::vector<Entry>& list, Component* c);
    // EngineDestruction.cpp
    void MakeInert(GameObject* g);
    void DestroyNow(Object* target);
    void DestroyObjectNow(GameObject* g);
    void DestroyComponentNow(Component* c);
    void RunDueDestructions();
    void EndHostCall();
    // EngineScenes.cpp
    void ApplySceneLoad();
    // EngineInput.cpp
    void HandleQueuedInput();
    struct TextInput;
    void HandText(const TextInput& in);
    bool PointerPressed(float x, float y);  // true: no game code ran, the hit still holds
    void PointerMoved(float x, float y);
    void PointerReleased(float x, float y, bool pressHitHolds);
    // Engine.cpp
    void BuildDrawList();
    void ForEachAwoken(const std::function<void(Component*)>& fn);

    Clock clock_;
    RoutineScheduler scheduler_;
    RandomSource random_;

    std::unique_ptr<StderrLogSink> defaultLog_;
    std::unique_ptr<MemoryPreferenceStore> defaultPrefs_;
    std::unique_ptr<RecordingAudio> defaultAudio_;
    std::unique_ptr<RecordingRenderer> defaultRenderer_;
    std::unique_ptr<RecordingAdsSdk> defaultAds_;
    std::unique_ptr<RecordingUrlOpener> defaultUrls_;
    std::unique_ptr<RecordingClipboard> defaultClipboard_;
    LogSink* log_;
    PreferenceStore* prefs_;
    AudioBackend* audio_;
    RendererSettings* renderer_;
    AdsSdk* ads_;
    UrlOpener* urls_;
    Clipboard* clipboard_;

    std::vector<GameObject*> roots_;
    std::vector<Entry> components_;  // every attached component, creation order
    std::vector<Entry> updateList_, fixedList_, lateList_;
    std::vector<Entry> pendingRegistrations_;
    std::vector<Ref<Component>> startQueue_, startBatch_;
    std::vector<Ref<Component>> pendingAwake_;
    std::vector<PendingDestroy> destroyHeap_;
    std::vector<std::function<void()>> posted_;
    size_t objectCount_ = 0;
    size_t deadEntries_ = 0;
    uint64_t nextSerial_ = 1;
    uint64_t destroySeq_ = 0;
    int building_ = 0;
    int iterating_ = 0;

    struct SceneEntry {
        std::string name;
        SceneBuilder builder;
    };
    std::vector<SceneEntry> scenes_;
    std::string activeScene_;
    int activeSceneIndex_ = -1;
    int requestedScene_ = -1;
    uint64_t sceneLoads_ = 0;

    int screenWidth_ = 1080, screenHeight_ = 1920;
    float dpr_ = 1.0f;
    float masterVolume_ = 1.0f;
    bool quitRequested_ = false;
    bool paused_ = false;
    bool drawn_ = true;
    bool staleDrawLogged_ = false;
    bool inFrame_ = false;
    bool shuttingDown_ = false;

    DrawListBuilder drawBuilder_;
    uint64_t drawListFrame_ = UINT64_MAX;

    std::vector<PointerInput> inputQueue_, inputBatch_;
    struct TextInput {
        uint32_t fieldObjectId;
        std::string text;
        bool submit;
        size_t beforePointer;  // handed out before the pointer event queued at this index
    };
    std::vector<TextInput> textQueue_, textBatch_;
    InputRecording* recording_ = nullptr;
    HitTester hitTester_;
    Vector2 releasePoint_;
    Ref<Component> pressed_;
    Ref<Component> dragging_;
    Ref<InputField> focused_;
};

}  // namespace vex
