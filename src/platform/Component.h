#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/EngineRef.h"
#include "platform/Object.h"
#include "platform/Ref.h"
#include "platform/Routine.h"

namespace vex {

class Engine;
class GameObject;
class Transform;

// Which per-frame work a component type has; only those components are put on the engine's
// per-frame and fixed-step lists, so idle components cost nothing per frame.
enum ComponentCallbacks : uint32_t {
    kCallbackUpdate = 1u << 0,
    kCallbackFixedUpdate = 1u << 1,
    kCallbackLateUpdate = 1u << 2,
};

// Base of every component. Derive through ComponentOf<T> (it supplies Clone and the callback
// mask). Callbacks:
//   Awake        when the component is made on an active object (or its object is first
//                activated); a scene load runs every Awake of the new scene before any Start
//   OnEnable     each time it becomes active and enabled; OnDisable the reverse
//   Start        once, before its first Update (at the start of the next frame)
//   FixedUpdate  every fixed step; Update every frame; LateUpdate after all Updates
//   OnDestroy    when it (or its object) is destroyed, if it was awoken
//   OnApplicationQuit, OnApplicationPause(bool)
// gameObject() is not yet set inside the constructor: look things up in Awake.
class Component : public Object {
public:
    Component() = default;
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    Component& operator=(const Component& o) {
        enabled_ = o.enabled_;
        return *this;
    }
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const;
    Engine& engine() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, awoken, its object active in the hierarchy and not being destroyed.
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool paused) {}

    // Routines: run at once to the first wait; stopped when the object is destroyed or
    // deactivated (not when only this component is disabled). Starting on an inactive object
    // logs and gives a handle that is not running.
    RoutineHandle StartRoutine(Routine routine);
    // Stopping a handle that is not running does nothing.
    void StopRoutine(RoutineHandle handle);
    // Stops it and clears the field.
    void StopRoutine(RoutineHandle* handle);
    void StopAllRoutines();

    // Conveniences that forward to the object and the engine.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr,
                            bool keepWorldPlacement = false) const;
    // Copies the component's whole object and returns the copy's matching component.
    template <class T>
    T* Instantiate(const T* original, GameObject* parent = nullptr, bool keepWorldPlacement = false) const;
    void Destroy(Object* target, float delaySeconds = 0) const;
    void DontDestroyOnLoad(GameObject* target) const;

    // Single controllers: call first thing in Awake. If `instance` already holds a live other
    // controller, this object is destroyed at once (inert from now on) and false is returned;
    // otherwise this becomes the instance (and, if `persistent`, survives scene loads).
    template <class T>
    bool ClaimSingleInstance(Ref<T>& instance, bool persistent);
    template <class T>
    bool ClaimSingleInstance(EngineRef<T>& instance, bool persistent) {
        return ClaimSingleInstance(instance.Current(), persistent);
    }

    // Supplied by ComponentOf<T>.
    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual uint32_t callbackMask() const = 0;
    virtual const char* typeName() const = 0;

    uint64_t creationSerial() const { return serial_; }

private:
    friend class Engine;
    friend class GameObject;

    GameObject* gameObject_ = nullptr;
    uint64_t serial_ = 0;
    std::vector<RoutineHandle> routines_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable was called and OnDisable not yet
    bool startQueued_ = false;
};

}  // namespace vex
