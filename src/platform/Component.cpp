/*
 * Connects a component to its object and engine, mostly by forwarding. The accessors for
 * transform, engine and name need an attached object, while SetEnabled and StartRoutine also cope
 * without one.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/EngineInternals.h"
#include "platform/GameObject.h"

namespace vex {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

Engine& Component::engine() const { return gameObject_->engine(); }

const std::string& Component::name() const { return gameObject_->name(); }

void Component::SetEnabled(bool on) {
    // Once attached, the engine makes the change; before that there is only the flag to set.
    if (gameObject_)
        EngineInternals::SetComponentEnabled(engine(), this, on);
    else
        enabled_ = on;
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && awoken_ && !destroyRequested_ && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!gameObject_) return {};
    return EngineInternals::StartRoutineFor(engine(), this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    // An empty handle has no scheduler, so stopping it does nothing.
    if (handle.scheduler()) handle.scheduler()->Stop(handle);
}

void Component::StopRoutine(RoutineHandle* handle) {
    if (!handle) return;
    // Stops through a copy of the handle, then clears the caller's field.
    StopRoutine(*handle);
    handle->Reset();
}

void Component::StopAllRoutines() {
    if (routines_.empty()) return;
    std::vector<RoutineHandle> all;
    // Taking the list out first means that changes to routines_ during the stops cannot disturb
    // the loop.
    all.swap(routines_);
    for (auto& h : all) StopRoutine(h);
}

GameObject* Component::Instantiate(const GameObject* original, GameObject* parent, bool keepWorldPlacement) const {
    return engine().Instantiate(original, parent, keepWorldPlacement);
}

void Component::Destroy(Object* target, float delaySeconds) const { engine().Destroy(target, delaySeconds); }

void Component::DontDestroyOnLoad(GameObject* target) const { engine().DontDestroyOnLoad(target); }

}  // namespace vex
