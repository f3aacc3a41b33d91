#pragma once
// The engine calls that components, objects and the log make on the engine they belong to.
// Platform code only: game code goes through the public API of Engine, GameObject and Component.
#include <memory>
#include <string_view>
#include <utility>

#include "platform/Engine.h"

namespace vex {

class EngineInternals {
public:
    static RoutineHandle StartRoutineFor(Engine& e, Component* owner, Routine routine) {
        return e.StartRoutineFor(owner, std::move(routine));
    }
    static void SetComponentEnabled(Engine& e, Component* c, bool on) { e.SetComponentEnabled(c, on); }
    static void ActiveChanged(Engine& e, GameObject* g) { e.ActiveChanged(g); }
    static void SetParentOf(Engine& e, GameObject* g, GameObject* parent, bool worldPositionStays) {
        e.SetParentOf(g, parent, worldPositionStays);
    }
    static void SetSiblingIndexOf(Engine& e, GameObject* g, int index) { e.SetSiblingIndexOf(g, index); }
    static void AttachComponent(Engine& e, GameObject* g, std::unique_ptr<Component> c) {
        e.AttachComponent(g, std::move(c));
    }
    // Logs with the engine's sink.
    static void Write(Engine& e, LogLevel level, std::string_view line) { e.Write(level, line); }
};

}  // namespace vex
