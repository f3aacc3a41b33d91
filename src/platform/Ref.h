#pragma once
#include <cstddef>
#include <type_traits>

#include "platform/Object.h"

namespace vex {

namespace detail {
class RefBase;
// While Instantiate copies a tree, every reference copied is noted here so that references that
// point into the original tree can be turned to the matching copy afterwards.
struct RefRemapSession {
    virtual void Noted(RefBase* ref) = 0;
    virtual void Forgotten(RefBase* ref) = 0;
    static RefRemapSession* active;

protected:
    ~RefRemapSession() = default;
};

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o) : cell_(o ? o->lifeCell() : nullptr) {
        if (cell_) cell_->Retain();
    }
    RefBase(const RefBase& o) : cell_(o.cell_) {
        if (cell_) cell_->Retain();
        if (RefRemapSession::active && cell_) RefRemapSession::active->Noted(this);
    }
    RefBase& operator=(const RefBase& o) {
        if (o.cell_) o.cell_->Retain();
        if (cell_) cell_->Release();
        cell_ = o.cell_;
        return *this;
    }
    ~RefBase() {
        if (RefRemapSession::active && cell_) RefRemapSession::active->Forgotten(this);
        if (cell_) cell_->Release();
    }

    Object* object() const { return cell_ ? cell_->object : nullptr; }
    void Rebind(const Object* o) { *this = RefBase(o); }

protected:
    LifeCell* cell_ = nullptr;
};
}  // namespace detail

// Weak reference to an object or a component: reads as null once its target is destroyed, so
// fields that keep objects across frames ("the card on top of the pile") stay safe.
// Copying a component with Instantiate turns references into the copied tree to the copy.
template <class T>
class Ref : public detail::RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : RefBase(static_cast<const Object*>(p)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : RefBase(static_cast<const Object*>(static_cast<T*>(o.get()))) {}
    Ref(const Ref& o) = default;
    Ref& operator=(const Ref& o) = default;
    Ref& operator=(T* p) {
        Rebind(p);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        Rebind(nullptr);
        return *this;
    }

    T* get() const { return static_cast<T*>(object()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void Reset() { Rebind(nullptr); }
};

}  // namespace vex
