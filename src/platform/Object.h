#pragma once
#include <cstdint>

namespace vex {

class Engine;
class Object;

namespace detail {
// Shared between an object and the weak references to it; outlives the object until the last
// reference lets go. No atomics: everything runs on the one main thread.
struct LifeCell {
    Object* object = nullptr;
    uint32_t refs = 1;
    void Retain() { ++refs; }
    void Release() {
        if (--refs == 0) delete this;
    }
};
}  // namespace detail

// Base of everything the engine owns and game code refers to (objects and components).
// Not copyable through the base: components are copied by Instantiate via their Clone.
class Object {
public:
    Object();
    Object(const Object&);             // a copy is a new object with a new id and its own life cell
    Object& operator=(const Object&);  // keeps identity; copies nothing
    virtual ~Object();

    // Unique per process, never reused; reported in the draw list.
    uint32_t instanceId() const { return id_; }
    // True once Destroy was asked for (the object still exists until the end of the frame or
    // its delay; its components no longer get callbacks once the destruction is due).
    bool destroyRequested() const { return destroyRequested_; }

    detail::LifeCell* lifeCell() const { return cell_; }

protected:
    bool destroyRequested_ = false;

private:
    friend class Engine;
    detail::LifeCell* cell_;
    uint32_t id_;
};

}  // namespace vex
