#include "platform/Engine.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Gradient.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/InputRecording.h"
#include "platform/Log.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/RecordingAdsSdk.h"
#include "platform/RecordingAudio.h"
#include "platform/RecordingRenderer.h"
#include "platform/RecordingUrlOpener.h"
#include "platform/SecureRandom.h"
#include "platform/Slider.h"
#include "platform/StderrLogSink.h"
#include "platform/Text.h"

namespace vex {

namespace {
Engine* g_current = nullptr;

struct DestroyLater {
    bool operator()(const auto& a, const auto& b) const { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }
};
}  // namespace

// Notes every reference copied while a tree is being copied, and what was copied to what.
struct InstantiateSession final : detail::RefRemapSession {
    std::unordered_map<const Object*, Object*> copies;
    std::unordered_set<detail::RefBase*> refs;
    std::vector<GameObject*> objects;  // the copies, pre-order
    void Noted(detail::RefBase* r) override { refs.insert(r); }
    void Forgotten(detail::RefBase* r) override { refs.erase(r); }
};

Engine::Engine()
    : scheduler_(clock_),
      defaultLog_(std::make_unique<StderrLogSink>()),
      defaultPrefs_(std::make_unique<MemoryPreferenceStore>()),
      defaultAudio_(std::make_unique<RecordingAudio>(&clock_)),
      defaultRenderer_(std::make_unique<RecordingRenderer>()),
      defaultAds_(std::make_unique<RecordingAdsSdk>(this)),
      defaultUrls_(std::make_unique<RecordingUrlOpener>()) {
    log_ = defaultLog_.get();
    prefs_ = defaultPrefs_.get();
    audio_ = defaultAudio_.get();
    renderer_ = defaultRenderer_.get();
    ads_ = defaultAds_.get();
    urls_ = defaultUrls_.get();
    uint64_t seed = 0;
    if (SecureRandom::NextU64(&seed)) random_.Seed(seed);
    MakeCurrent();
}

Engine::~Engine() {
    Engine* previous = g_current == this ? nullptr : g_current;
    MakeCurrent();
    shuttingDown_ = true;
    while (!roots_.empty()) DestroyObjectNow(roots_.back());
    posted_.clear();
    g_current = previous;
}

Engine* Engine::Current() { return g_current; }
void Engine::MakeCurrent() { g_current = this; }

void Engine::Write(LogLevel level, std::string_view line) { log_->Write(level, line); }

void Engine::SetLogSink(LogSink* s) { log_ = s ? s : defaultLog_.get(); }
void Engine::SetPreferences(PreferenceStore* s) { prefs_ = s ? s : defaultPrefs_.get(); }
void Engine::SetAudio(AudioBackend* a) {
    audio_ = a ? a : defaultAudio_.get();
    audio_->SetMasterVolume(masterVolume_);
}
void Engine::SetRenderer(RendererSettings* r) { renderer_ = r ? r : defaultRenderer_.get(); }
void Engine::SetAds(AdsSdk* a) { ads_ = a ? a : defaultAds_.get(); }
void Engine::SetUrlOpener(UrlOpener* u) { urls_ = u ? u : defaultUrls_.get(); }

void Engine::SetMasterVolume(float volume) {
    masterVolume_ = volume < 0 ? 0.0f : (volume > 1 ? 1.0f : volume);
    audio_->SetMasterVolume(masterVolume_);
}

void Engine::Post(std::function<void()> fn) {
    if (fn) posted_.push_back(std::move(fn));
}

// ---------------------------------------------------------------- frame

void Engine::Frame(double realSeconds) {
    MakeCurrent();
    inFrame_ = true;
    HandleQueuedInput();
    clock_.BeginFrame(realSeconds);
    if (recording_) recording_->frameSeconds.push_back(realSeconds);
    if (!posted_.empty()) {
        std::vector<std::function<void()>> batch;
        batch.swap(posted_);
        for (auto& fn : batch) fn();
    }
    RunPendingStarts();
    while (clock_.TakeFixedStep()) {
        RunList(fixedList_, kCallbackFixedUpdate);
        scheduler_.RunFixedStep();
        clock_.EndFixedStep();
    }
    RunPendingStarts();
    RunList(updateList_, kCallbackUpdate);
    scheduler_.RunFrame();
    RunList(lateList_, kCallbackLateUpdate);
    RunDueDestructions();
    if (requestedScene_ >= 0) ApplySceneLoad();
    inFrame_ = false;
}

void Engine::RunPendingStarts() {
    while (!startQueue_.empty()) {
        startBatch_.clear();
        startBatch_.swap(startQueue_);
        for (auto& r : startBatch_) {
            Component* c = r.get();
            if (!c) continue;
            c->startQueued_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;  // queued again when enabled
            c->started_ = true;
            c->Start();
        }
        startBatch_.clear();
    }
}

void Engine::RunList(std::vector<Entry>& list, uint32_t which) {
    ++iterating_;
    size_t n = list.size(), dead = 0;
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i].c;
        if (!c) {
            ++dead;
            continue;
        }
        if (!c->isActiveAndEnabled()) continue;
        if (!c->started_) {
            // Made during this frame: Start comes before its first Update; fixed and late
            // callbacks wait until it has started.
            if (which != kCallbackUpdate) continue;
            c->started_ = true;
            c->Start();
            if (!list[i].c || !c->isActiveAndEnabled()) continue;
        }
        switch (which) {
            case kCallbackUpdate: c->Update(); break;
            case kCallbackFixedUpdate: c->FixedUpdate(); break;
            default: c->LateUpdate(); break;
        }
    }
    --iterating_;
    if (iterating_ == 0) {
        if (!pendingRegistrations_.empty()) {
            std::vector<Entry> pending;
            pending.swap(pendingRegistrations_);
            for (auto& e : pending)
                if (e.c) Register(e.c);
        }
        if (dead * 4 > n) Compact(list);
    }
}

void Engine::Compact(std::vector<Entry>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return e.c == nullptr; }), list.end());
}

void Engine::InsertSorted(std::vector<Entry>& list, Component* c) {
    if (list.empty() || list.back().serial < c->serial_) {
        list.push_back({c->serial_, c});
        return;
    }
    auto it =
        std::lower_bound(list.begin(), list.end(), c->serial_, [](const Entry& e, uint64_t s) { return e.serial < s; });
    if (it != list.end() && it->serial == c->serial_) {
        it->c = c;
        return;
    }
    list.insert(it, {c->serial_, c});
}

void Engine::RemoveSorted(std::vector<Entry>& list, Component* c) {
    auto it =
        std::lower_bound(list.begin(), list.end(), c->serial_, [](const Entry& e, uint64_t s) { return e.serial < s; });
    if (it != list.end() && it->serial == c->serial_) it->c = nullptr;
}

void Engine::Register(Component* c) {
    if (iterating_ > 0) {
        pendingRegistrations_.push_back({c->serial_, c});
        return;
    }
    uint32_t mask = c->callbackMask();
    if (mask & kCallbackUpdate) InsertSorted(updateList_, c);
    if (mask & kCallbackFixedUpdate) InsertSorted(fixedList_, c);
    if (mask & kCallbackLateUpdate) InsertSorted(lateList_, c);
}

void Engine::Unregister(Component* c) {
    RemoveSorted(updateList_, c);
    RemoveSorted(fixedList_, c);
    RemoveSorted(lateList_, c);
    for (auto& e : pendingRegistrations_)
        if (e.c == c) e.c = nullptr;
    RemoveSorted(components_, c);
    ++deadEntries_;
    if (iterating_ == 0 && deadEntries_ * 2 > components_.size() + 16) {
        Compact(components_);
        deadEntries_ = 0;
    }
}

// ---------------------------------------------------------------- objects

GameObject* Engine::NewObject(std::string name, GameObject* parent, bool templ) {
    if (parent && parent->engine_ != this) parent = nullptr;
    auto* g = new GameObject(this, std::move(name));
    g->templateRoot_ = templ;
    ++objectCount_;
    Link(g, parent, 1 << 30);
    return g;
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    GameObject* g = NewObject(std::move(name), parent, false);
    RefreshHierarchy(g);
    return g;
}

GameObject* Engine::CreateTemplate(std::string name, GameObject* parent) {
    GameObject* g = NewObject(std::move(name), parent, true);
    RefreshHierarchy(g);
    return g;
}

void Engine::Link(GameObject* g, GameObject* parent, int index) {
    auto& list = parent ? parent->children_ : roots_;
    size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), g);
    g->parent_ = parent;
}

void Engine::Unlink(GameObject* g) {
    auto& list = g->parent_ ? g->parent_->children_ : roots_;
    auto it = std::find(list.begin(), list.end(), g);
    if (it != list.end()) list.erase(it);
    g->parent_ = nullptr;
}

void Engine::SetSiblingIndexOf(GameObject* g, int index) {
    auto& list = g->parent_ ? g->parent_->children_ : roots_;
    auto it = std::find(list.begin(), list.end(), g);
    if (it == list.end()) return;
    list.erase(it);
    size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), g);
}

void Engine::SetParentOf(GameObject* g, GameObject* parent, bool worldPositionStays) {
    if (parent == g->parent_) return;
    if (parent && parent->IsChildOf(g)) {
        LogError("SetParent: " + parent->path() + " lies under " + g->path() + "; the parent is not changed");
        return;
    }
    if (parent && parent->engine_ != this) return;
    Vector3 pos = g->transform_.position();
    Quaternion rot = g->transform_.rotation();
    Vector3 scale = g->transform_.lossyScale();
    Unlink(g);
    Link(g, parent, 1 << 30);
    if (worldPositionStays) {
        g->transform_.SetPosition(pos);
        g->transform_.SetRotation(rot);
        Vector3 ps = parent ? parent->transform_.lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        g->transform_.localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    }
    RefreshHierarchy(g);
}

void Engine::ActiveChanged(GameObject* g) { RefreshHierarchy(g); }

void Engine::ComputeState(GameObject* g, bool parentActive, bool parentDormant, std::vector<Ref<GameObject>>& on,
                          std::vector<Ref<GameObject>>& off) {
    bool was = g->activeInHierarchy_;
    g->dormant_ = g->templateRoot_ || parentDormant;
    bool now = g->activeSelf_ && parentActive && !g->dormant_ && !g->inert_;
    g->activeInHierarchy_ = now;
    if (now && !was) on.push_back(g);
    if (!now && was) off.push_back(g);
    for (GameObject* c : g->children_) ComputeState(c, now, g->dormant_, on, off);
}

void Engine::RefreshHierarchy(GameObject* g) {
    std::vector<Ref<GameObject>> on, off;
    bool parentActive = g->parent_ ? g->parent_->activeInHierarchy_ : true;
    bool parentDormant = g->parent_ ? g->parent_->dormant_ : false;
    ComputeState(g, parentActive, parentDormant, on, off);
    for (auto& r : off) {
        GameObject* o = r.get();
        if (!o) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            DisableComponent(c);
            c->StopAllRoutines();
        }
    }
    for (auto& r : on) {
        GameObject* o = r.get();
        for (size_t i = 0; o && i < o->components_.size(); ++i) {
            if (!o->activeInHierarchy_) break;
            Component* c = o->components_[i].get();
            if (c->destroyRequested_) continue;
            if (building_ > 0) {
                pendingAwake_.push_back(c);
                continue;
            }
            if (!c->awoken_) WakeComponent(c);
            EnableComponent(c);
        }
    }
}

void Engine::WakeComponent(Component* c) {
    if (c->awoken_) return;
    c->awoken_ = true;
    Register(c);
    c->Awake();
}

void Engine::EnableComponent(Component* c) {
    if (c->enableNotified_ || !c->isActiveAndEnabled()) return;
    c->enableNotified_ = true;
    c->OnEnable();
    if (!c->started_ && !c->startQueued_ && c->isActiveAndEnabled()) {
        c->startQueued_ = true;
        startQueue_.push_back(c);
    }
}

void Engine::DisableComponent(Component* c) {
    if (!c->enableNotified_) return;
    c->enableNotified_ = false;
    c->OnDisable();
}

void Engine::SetComponentEnabled(Component* c, bool on) {
    if (c->enabled_ == on) return;
    c->enabled_ = on;
    if (!c->awoken_ || !c->gameObject_->activeInHierarchy_) return;
    if (on)
        EnableComponent(c);
    else
        DisableComponent(c);
}

void Engine::AttachComponent(GameObject* g, std::unique_ptr<Component> c) { AttachInternal(g, std::move(c), true); }

void Engine::RefreshWidgets(GameObject* g) {
    g->image_ = nullptr;
    g->text_ = nullptr;
    g->group_ = nullptr;
    g->gradient_ = nullptr;
    g->pointerTarget_ = false;
    for (auto& c : g->components_) {
        if (c->destroyRequested_) continue;
        Component* p = c.get();
        if (auto* im = dynamic_cast<Image*>(p)) {
            if (!g->image_) g->image_ = im;
        } else if (auto* tx = dynamic_cast<Text*>(p)) {
            if (!g->text_) g->text_ = tx;
        } else if (auto* cg = dynamic_cast<CanvasGroup*>(p)) {
            if (!g->group_) g->group_ = cg;
        } else if (auto* gr = dynamic_cast<Gradient*>(p)) {
            if (!g->gradient_) g->gradient_ = gr;
        } else if (dynamic_cast<Button*>(p) || dynamic_cast<Slider*>(p) || dynamic_cast<InputField*>(p))
            g->pointerTarget_ = true;
    }
}

void Engine::AttachInternal(GameObject* g, std::unique_ptr<Component> c, bool wake) {
    Component* p = c.get();
    p->gameObject_ = g;
    p->serial_ = nextSerial_++;
    components_.push_back({p->serial_, p});
    g->components_.push_back(std::move(c));
    RefreshWidgets(g);
    if (!wake || !g->activeInHierarchy_) return;
    if (building_ > 0) {
        pendingAwake_.push_back(p);
        return;
    }
    WakeComponent(p);
    EnableComponent(p);
}

void Engine::FlushPendingAwakes() {
    // Every Awake first, then every OnEnable, so a scene's objects all exist and are awake
    // before any of them is enabled or started.
    std::vector<Ref<Component>> batch;
    batch.swap(pendingAwake_);
    for (auto& r : batch)
        if (Component* c = r.get(); c && c->gameObject_->activeInHierarchy_ && !c->destroyRequested_) WakeComponent(c);
    for (auto& r : batch)
        if (Component* c = r.get(); c && c->gameObject_->activeInHierarchy_) EnableComponent(c);
}

RoutineHandle Engine::StartRoutineFor(Component* owner, Routine routine) {
    if (owner && (!owner->gameObject_->activeInHierarchy_ || owner->destroyRequested_)) {
        Log("Cannot start a routine on " + owner->gameObject_->path() + ": the object is inactive");
        return {};
    }
    RoutineHandle h = scheduler_.Create(std::move(routine), owner);
    if (owner) {
        auto& list = owner->routines_;
        if (list.size() >= 16)
            list.erase(std::remove_if(list.begin(), list.end(), [](const RoutineHandle& r) { return !r.IsRunning(); }),
                       list.end());
        list.push_back(h);
    }
    scheduler_.Run(h);
    return h;
}

GameObject* Engine::CloneTree(const GameObject* src, GameObject* parent, InstantiateSession& session) {
    auto* g = new GameObject(this, src->name_);
    ++objectCount_;
    g->templateRoot_ = session.objects.empty() ? false : src->templateRoot_;
    g->activeSelf_ = src->activeSelf_;
    g->transform_.CopyLocalFrom(src->transform_);
    Link(g, parent, 1 << 30);
    session.copies[src] = g;
    session.objects.push_back(g);
    for (const auto& c : src->components_) {
        if (c->destroyRequested_) continue;
        std::unique_ptr<Component> copy = c->Clone();
        if (!copy) continue;
        session.copies[c.get()] = copy.get();
        AttachInternal(g, std::move(copy), false);
    }
    for (const GameObject* child : src->children_)
        if (!child->inert_) CloneTree(child, g, session);
    return g;
}

GameObject* Engine::Instantiate(const GameObject* original, GameObject* parent, bool keepWorldPlacement) {
    if (!original) {
        LogError("Instantiate: the original is missing (destroyed or never set)");
        return nullptr;
    }
    if (parent && (parent->engine_ != this || parent->inert_)) parent = nullptr;
    InstantiateSession session;
    detail::RefRemapSession* previous = detail::RefRemapSession::active;
    detail::RefRemapSession::active = &session;
    GameObject* copy = CloneTree(original, nullptr, session);
    detail::RefRemapSession::active = previous;
    // References into the original tree now point at the matching copies.
    for (detail::RefBase* r : session.refs) {
        auto it = session.copies.find(r->object());
        if (it != session.copies.end()) r->Rebind(it->second);
    }
    if (keepWorldPlacement) {
        Vector3 pos = original->transform_.position();
        Quaternion rot = original->transform_.rotation();
        Vector3 scale = original->transform_.lossyScale();
        Unlink(copy);
        Link(copy, parent, 1 << 30);
        copy->transform_.SetPosition(pos);
        copy->transform_.SetRotation(rot);
        Vector3 ps = parent ? parent->transform_.lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        copy->transform_.localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    } else if (parent) {
        Unlink(copy);
        Link(copy, parent, 1 << 30);
    }
    RefreshHierarchy(copy);
    return copy;
}

void Engine::MakeInert(GameObject* g) {
    std::vector<GameObject*> stack{g};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->inert_ = true;
        o->destroyRequested_ = true;
        for (GameObject* c : o->children_) stack.push_back(c);
    }
    RefreshHierarchy(g);
}

void Engine::Destroy(Object* target, float delaySeconds) {
    if (!target) return;
    if (delaySeconds > 0) {
        destroyHeap_.push_back({clock_.time() + delaySeconds, destroySeq_++, clock_.frameCount(), Ref<Object>(target)});
        std::push_heap(destroyHeap_.begin(), destroyHeap_.end(), DestroyLater{});
        return;
    }
    if (target->destroyRequested_) return;
    if (auto* g = dynamic_cast<GameObject*>(target)) {
        MakeInert(g);
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        c->destroyRequested_ = true;
        RefreshWidgets(c->gameObject_);
        DisableComponent(c);
        c->StopAllRoutines();
    }
    // Freed at the end of the frame, or at the end of the host call (press, scene load) that
    // asked for it; never while the caller may still be using it.
    destroyHeap_.push_back({clock_.time(), destroySeq_++, clock_.frameCount(), Ref<Object>(target)});
    std::push_heap(destroyHeap_.begin(), destroyHeap_.end(), DestroyLater{});
}

void Engine::EndHostCall() {
    if (!inFrame_) RunDueDestructions();
}

void Engine::RunDueDestructions() {
    double now = clock_.time() + 1e-9;
    while (!destroyHeap_.empty() && destroyHeap_.front().due <= now) {
        std::pop_heap(destroyHeap_.begin(), destroyHeap_.end(), DestroyLater{});
        Ref<Object> target = destroyHeap_.back().target;
        destroyHeap_.pop_back();
        if (Object* o = target.get()) DestroyNow(o);
    }
}

void Engine::DestroyNow(Object* target) {
    if (auto* g = dynamic_cast<GameObject*>(target))
        DestroyObjectNow(g);
    else if (auto* c = dynamic_cast<Component*>(target))
        DestroyComponentNow(c);
}

void Engine::DestroyComponentNow(Component* c) {
    c->destroyRequested_ = true;
    DisableComponent(c);
    c->StopAllRoutines();
    if (c->awoken_) c->OnDestroy();
    c->StopAllRoutines();
    Unregister(c);
    GameObject* g = c->gameObject_;
    for (auto it = g->components_.begin(); it != g->components_.end(); ++it)
        if (it->get() == c) {
            std::unique_ptr<Component> doomed = std::move(*it);
            g->components_.erase(it);
            RefreshWidgets(g);
            break;
        }
}

void Engine::DestroyObjectNow(GameObject* g) {
    if (!g->inert_) MakeInert(g);
    // OnDestroy of every component of the tree, then the tree goes.
    std::vector<Ref<Component>> all;
    std::vector<GameObject*> stack{g};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->components_) all.push_back(c.get());
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    for (auto& r : all)
        if (Component* c = r.get()) {
            c->destroyRequested_ = true;
            c->StopAllRoutines();
            if (c->awoken_) c->OnDestroy();
            c->StopAllRoutines();
        }
    Unlink(g);
    std::vector<GameObject*> order;
    stack.push_back(g);
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        for (GameObject* c : o->children_) stack.push_back(c);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* o = *it;
        for (auto& c : o->components_) Unregister(c.get());
        o->components_.clear();
        --objectCount_;
        delete o;
    }
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    object->root()->persistent_ = true;
}

GameObject* Engine::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (GameObject* r : roots_) {
        if (r->inert_ || r->dormant_ || r->name_ != first) continue;
        if (GameObject* g = r->Find(rest)) return g;
    }
    return nullptr;
}

bool Engine::Findable(const Component* c, bool includeInactive) const {
    const GameObject* g = c->gameObject_;
    if (c->destroyRequested_ || g->inert_ || g->dormant_) return false;
    return includeInactive || g->activeInHierarchy_;
}

// ---------------------------------------------------------------- scenes

int Engine::RegisterScene(std::string name, SceneBuilder builder) {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) {
            scenes_[i].builder = std::move(builder);
            return static_cast<int>(i);
        }
    scenes_.push_back({std::move(name), std::move(builder)});
    return static_cast<int>(scenes_.size() - 1);
}

std::string Engine::SceneNameAt(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= sceneCount()) return {};
    return scenes_[static_cast<size_t>(buildIndex)].name;
}

void Engine::LoadScene(std::string_view name) {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) {
            requestedScene_ = static_cast<int>(i);
            return;
        }
    LogError("LoadScene: no scene named \"" + std::string(name) + "\" is registered");
}

void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        LogError("LoadScene: no scene with build index " + std::to_string(buildIndex));
        return;
    }
    requestedScene_ = buildIndex;
}

void Engine::LoadSceneNow(std::string_view name) {
    MakeCurrent();
    LoadScene(name);
    if (!inFrame_ && requestedScene_ >= 0) ApplySceneLoad();
}

void Engine::ApplySceneLoad() {
    int index = requestedScene_;
    requestedScene_ = -1;
    std::vector<GameObject*> doomed;
    for (GameObject* r : roots_)
        if (!r->persistent_) doomed.push_back(r);
    std::vector<Ref<GameObject>> refs(doomed.begin(), doomed.end());
    for (auto& r : refs)
        if (GameObject* g = r.get()) DestroyObjectNow(g);
    SceneEntry& scene = scenes_[static_cast<size_t>(index)];
    activeScene_ = scene.name;
    activeSceneIndex_ = index;
    ++sceneLoads_;
    clock_.MarkLevelLoaded();
    ++building_;
    SceneBuilder builder = scene.builder;  // a builder may register scenes
    if (builder) builder(*this);
    --building_;
    FlushPendingAwakes();
    RunDueDestructions();  // second copies of single controllers go at once
}

// ---------------------------------------------------------------- application

void Engine::ForEachAwoken(const std::function<void(Component*)>& fn) {
    ++iterating_;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].c;
        if (c && c->isActiveAndEnabled()) fn(c);
    }
    --iterating_;
}

void Engine::Pause() {
    MakeCurrent();
    if (paused_) return;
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

// ---------------------------------------------------------------- draw list

const std::vector<DrawItem>& Engine::drawList() {
    if (drawListFrame_ != clock_.frameCount() || drawListFrame_ == UINT64_MAX) BuildDrawList();
    return drawList_;
}

const std::string& Engine::drawStrings() {
    drawList();
    return drawStrings_;
}

std::string_view Engine::DrawString(uint32_t offset, uint32_t length) {
    const std::string& s = drawStrings();
    if (offset > s.size() || length > s.size() - offset) return {};
    return std::string_view(s).substr(offset, length);
}

void Engine::BuildDrawList() {
    drawList_.clear();
    drawStrings_.clear();
    for (GameObject* r : roots_) CollectDraw(r, Matrix4x4::identity(), 1.0f, 0);
    drawListFrame_ = clock_.frameCount();
}

void Engine::CollectDraw(GameObject* g, const Matrix4x4& parentWorld, float parentAlpha, uint32_t depth) {
    if (!g->activeInHierarchy_) return;
    Matrix4x4 world = parentWorld * g->transform_.localMatrix();
    float alpha = parentAlpha;
    if (g->group_ && g->group_->enabled()) alpha *= g->group_->alpha;
    if (alpha <= 0) return;
    Image* image = g->image_ && g->image_->enabled() ? g->image_ : nullptr;
    Text* text = g->text_ && g->text_->enabled() ? g->text_ : nullptr;
    Gradient* gradient = g->gradient_ && g->gradient_->enabled() ? g->gradient_ : nullptr;
    if (image || text) {
        Vector2 size = g->transform_.sizeDelta;
        Vector2 centre = WorldToStage(world.translation());
        Vector3 axisU = world.MultiplyVector({size.x, 0, 0});
        Vector3 axisV = world.MultiplyVector({0, size.y, 0});
        DrawItem base{};
        base.objectId = g->instanceId();
        base.x = centre.x;
        base.y = centre.y;
        base.a = axisU.x;
        base.b = -axisU.y;
        base.c = -axisV.x;  // v runs down the screen: the negative of local up
        base.d = axisV.y;
        base.e = centre.x;
        base.f = centre.y;
        base.width = std::sqrt(base.a * base.a + base.b * base.b);
        base.height = std::sqrt(base.c * base.c + base.d * base.d);
        base.rotation = std::atan2(base.b, base.a) * Mathf::Rad2Deg;
        base.fillAmount = 1;
        base.depth = depth;
        auto addString = [this](const std::string& s, uint32_t& off, uint32_t& len) {
            off = static_cast<uint32_t>(drawStrings_.size());
            len = static_cast<uint32_t>(s.size());
            drawStrings_ += s;
        };
        if (image) {
            DrawItem it = base;
            it.kind = DrawItem::kImage;
            Color col = image->color;
            it.color[0] = col.r;
            it.color[1] = col.g;
            it.color[2] = col.b;
            it.color[3] = col.a * alpha;
            it.fillAmount = Mathf::Clamp01(image->fillAmount);
            if (gradient) {
                it.flags |= DrawItem::kHasGradient;
                if (gradient->horizontal) it.flags |= DrawItem::kGradientHorizontal;
                const Color& t = gradient->colorTop;
                const Color& b = gradient->colorBottom;
                it.gradientTop[0] = t.r;
                it.gradientTop[1] = t.g;
                it.gradientTop[2] = t.b;
                it.gradientTop[3] = t.a;
                it.gradientBottom[0] = b.r;
                it.gradientBottom[1] = b.g;
                it.gradientBottom[2] = b.b;
                it.gradientBottom[3] = b.a;
            }
            addString(image->sprite, it.spriteOffset, it.spriteLength);
            if (it.color[3] > 0) drawList_.push_back(it);
        }
        if (text && !text->text.empty()) {
            DrawItem it = base;
            it.kind = DrawItem::kText;
            Color col = text->color;
            it.color[0] = col.r;
            it.color[1] = col.g;
            it.color[2] = col.b;
            it.color[3] = col.a * alpha;
            it.fontSize = text->fontSize;
            it.alignment = static_cast<uint32_t>(text->alignment);
            if (text->bold) it.flags |= DrawItem::kBold;
            addString(text->text, it.textOffset, it.textLength);
            if (it.color[3] > 0) drawList_.push_back(it);
        }
    }
    for (GameObject* c : g->children_) CollectDraw(c, world, alpha, depth + 1);
}

}  // namespace vex
