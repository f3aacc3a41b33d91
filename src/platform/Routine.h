#pragma once
#include <coroutine>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace vex {

class Component;
class RoutineScheduler;

// A timed routine: a C++20 coroutine owned by a component and run by the engine.
//
//   Routine Card::HandleMoveToTable() {
//       co_await WaitSeconds(0.05f);
//       while (elapsed <= 1) { ...; co_await NextFixedStep(); }
//   }
//   cMoveToTable = StartRoutine(HandleMoveToTable());
//
// A Routine does nothing until started; starting runs it at once to its first wait.
// `co_await SomeRoutine()` starts it under the same owner and waits for its end.
class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        uint32_t slot = 0;

        Routine get_return_object() noexcept {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::abort(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();  // never started
    }

    bool valid() const { return static_cast<bool>(h_); }
    Handle Release() { return std::exchange(h_, {}); }

    struct ChildAwaiter;
    inline ChildAwaiter operator co_await() && noexcept;

private:
    Handle h_;
};

// The handle of a started routine; fields named c... hold one. It reads true while the routine
// runs (started, not ended, not stopped) and false otherwise ("none").
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(RoutineScheduler* s, uint32_t slot, uint32_t gen) : sched_(s), slot_(slot), gen_(gen) {}

    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    bool operator==(std::nullptr_t) const { return !IsRunning(); }
    bool operator!=(std::nullptr_t) const { return IsRunning(); }
    bool operator==(const RoutineHandle& o) const { return sched_ == o.sched_ && slot_ == o.slot_ && gen_ == o.gen_; }
    // Forget the routine without stopping it.
    void Reset() { *this = RoutineHandle{}; }

    RoutineScheduler* scheduler() const { return sched_; }
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return gen_; }

    // `co_await handle` waits until that routine ends or is stopped (at once if it is not running).
    struct Awaiter;
    inline Awaiter operator co_await() const noexcept;

private:
    RoutineScheduler* sched_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

struct Routine::ChildAwaiter {
    Routine child;
    bool await_ready() const noexcept { return !child.valid(); }
    bool await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && noexcept { return ChildAwaiter{std::move(*this)}; }

struct RoutineHandle::Awaiter {
    RoutineHandle target;
    bool await_ready() const noexcept { return !target.IsRunning(); }
    bool await_suspend(Routine::Handle waiter) noexcept;
    void await_resume() const noexcept {}
};
inline RoutineHandle::Awaiter RoutineHandle::operator co_await() const noexcept { return Awaiter{*this}; }

// Wait this many seconds of game time (stops at time scale 0, stretches below 1). The routine
// resumes in the first later frame in which the game time since the wait began reaches it.
struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// Wait this many real (unscaled) seconds; goes on at time scale 0.
struct WaitSecondsRealtime {
    float seconds;
    explicit WaitSecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// Wait for the next frame (also at time scale 0).
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// Wait for the next fixed step (none are taken at time scale 0).
struct NextFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

}  // namespace vex
