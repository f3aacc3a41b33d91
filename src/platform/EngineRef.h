#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/Ref.h"

namespace vex {

class Engine;
Engine* CurrentEngineForRef();

// The `Instance` of a single controller: one weak reference per engine, read and written for
// Engine::Current(). Several engines in one process (the in-process online tests run a client per
// engine) then each see their own controllers, never another engine's.
template <class T>
class EngineRef {
public:
    EngineRef() = default;
    EngineRef(const EngineRef&) = delete;
    EngineRef& operator=(const EngineRef&) = delete;

    EngineRef& operator=(T* p) {
        Current() = p;
        return *this;
    }
    EngineRef& operator=(std::nullptr_t) {
        Current() = nullptr;
        return *this;
    }
    T* get() const { return Current().get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void Reset() { Current().Reset(); }

    // The reference of the current engine.
    Ref<T>& Current() const {
        Engine* e = CurrentEngineForRef();
        if (!slots_.empty() && slots_.front().first == e) return slots_.front().second;
        for (auto& s : slots_)
            if (s.first == e) return s.second;
        // Engines that are gone left null references behind: their slots are reused.
        for (auto& s : slots_)
            if (!s.second) {
                s.first = e;
                return s.second;
            }
        slots_.emplace_back(e, Ref<T>());
        return slots_.back().second;
    }

private:
    mutable std::vector<std::pair<Engine*, Ref<T>>> slots_;
};

}  // namespace vex
