// The per-frame and fixed-step callback lists, and the Awake / OnEnable / Start life cycle.
#include "platform/Engine.h"

#include <algorithm>

#include "platform/Log.h"

namespace vex {

// Drives components from their first wake-up through the update callbacks they receive each step.
// Waking registers a component in serial-ordered lists, and enabling it queues its Start;
// RunPendingStarts drains that queue in batches until no Start has queued another. RunList walks
// one list and calls the matching callback. While a walk is in progress, removals only null their
// entries and registrations wait in pendingRegistrations_, so the indices in use stay valid. The
// awoken_, enableNotified_, startQueued_ and started_ flags keep callbacks from repeating when
// game code re-enters these methods.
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
        // isActiveAndEnabled, read in place: this runs for every listed component every frame.
        if (!c->enabled_ || !c->awoken_ || c->destroyRequested() || !c->gameObject_ ||
            !c->gameObject_->activeInHierarchy_)
            continue;
        if (!c->started_) {
            // Made during this frame: Start comes before its first Update; fixed and late
            // callbacks wait until it has started.
            if (which != kCallbackUpdate) continue;
            // Set before the call, so a Start that leads back here or into the start queue does
            // not run twice.
            c->started_ = true;
            c->Start();
            // Start is game code: it may have unregistered this component, which nulls the entry,
            // or switched it off, so both are checked again before Update.
            if (!list[i].c || !c->isActiveAndEnabled()) continue;
        }
        switch (which) {
            case kCallbackUpdate: c->Update(); break;
            case kCallbackFixedUpdate: c->FixedUpdate(); break;
            default: c->LateUpdate(); break;
        }
    }
    --iterating_;
    // Only the outermost walk may change the lists' layout, since a callback can start a nested
    // walk.
    if (iterating_ == 0) {
        if (!pendingRegistrations_.empty()) {
            std::vector<Entry> pending;
            pending.swap(pendingRegistrations_);
            for (auto& e : pending)
                if (e.c) Register(e.c);
        }
        // Compacts once more than a quarter of the entries seen were null: with n = 40, 10 dead
        // entries stay and 11 trigger it.
        if (dead * 4 > n) Compact(list);
    }
}

void Engine::Compact(std::vector<Entry>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return e.c == nullptr; }), list.end());
}

void Engine::InsertSorted(std::vector<Entry>& list, Component* c) {
    // Fast path for the newest serial. A component woken later than younger ones falls through to
    // the binary search and lands in creation order.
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
    // The entry keeps its serial and loses only its pointer, so the list stays sorted and a
    // running walk keeps its place.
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
    // With 100 entries, compaction waits for the 59th removal (118 > 116); the added 16 keeps
    // short lists from being compacted at nearly every removal.
    if (iterating_ == 0 && deadEntries_ * 2 > components_.size() + 16) {
        Compact(components_);
        deadEntries_ = 0;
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
    // OnEnable may have disabled the component again, hence the second activity check.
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
    // On an inactive or unwoken component only the flag changes; the notification is left to the
    // later activation.
    if (!c->awoken_ || !c->gameObject_->activeInHierarchy_) return;
    if (on)
        EnableComponent(c);
    else
        DisableComponent(c);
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
        // Finished handles are swept out only once 16 have gathered, so a long-lived owner's list
        // does not grow with every routine it has ever started.
        if (list.size() >= 16)
            list.erase(std::remove_if(list.begin(), list.end(), [](const RoutineHandle& r) { return !r.IsRunning(); }),
                       list.end());
        list.push_back(h);
    }
    scheduler_.Run(h);
    return h;
}

}  // namespace vex
