#pragma once
#include <cstdint>
#include <vector>

#include "platform/Routine.h"

namespace vex {

class Clock;
class Component;

// Runs the engine's routines: next-frame and next-fixed-step lists and timer queues, so a waiting
// routine costs nothing per frame until it is due.
class RoutineScheduler {
public:
    explicit RoutineScheduler(Clock& clock);
    ~RoutineScheduler();  // destroys every routine still waiting
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait. An ended-at-once routine gives a handle that
    // is already not running.
    RoutineHandle Start(Routine routine, Component* owner);
    // Start in two halves, so the owner can note the handle before the routine first runs.
    RoutineHandle Create(Routine routine, Component* owner);
    void Run(RoutineHandle h);
    // Stops it where it waits; its locals are destroyed and it never resumes. Stopping the
    // routine that is running right now (itself) takes effect when it next waits or ends.
    // Routines awaiting it resume. A child it awaits (`co_await Child()`) is one of its steps and
    // is stopped with it, and so on down; a routine it awaits by handle goes on.
    void Stop(RoutineHandle h);
    bool IsRunning(RoutineHandle h) const;
    Component* OwnerOf(uint32_t slot) const;
    size_t runningCount() const { return running_; }

    // Engine side: resume what is due.
    void RunFixedStep();
    void RunFrame();

    // Awaiter side.
    void WaitSeconds(uint32_t slot, float seconds, bool realtime);
    void WaitFrame(uint32_t slot);
    void WaitFixedStep(uint32_t slot);
    // False if the target is not running (the waiter then goes on at once).
    bool WaitFor(RoutineHandle target, uint32_t waiterSlot);
    // As WaitFor, and the child is stopped if the parent is.
    bool WaitForChild(RoutineHandle child, uint32_t parentSlot);

private:
    enum class State : uint8_t { Free, Suspended, Running };
    struct Ticket {
        uint32_t slot, gen, token;
    };
    struct Timer {
        double due;
        uint64_t seq;
        uint64_t frame;  // frame in which the wait began: a timer never fires in that frame
        Ticket t;
    };
    struct Slot {
        Routine::Handle coro;
        Component* owner = nullptr;
        uint32_t gen = 1;
        uint32_t token = 0;
        State state = State::Free;
        bool stopRequested = false;
        std::vector<Ticket> waiters;
        RoutineHandle child;  // the child it awaits, if any
    };

    Ticket Suspend(uint32_t slot);
    bool Valid(const Ticket& t) const;
    void Resume(uint32_t slot);
    void Finish(uint32_t slot);
    void RunTimers(std::vector<Timer>& heap, double now);

    Clock& clock_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    std::vector<Ticket> nextFrame_, nextFixed_, frameBatch_, fixedBatch_;
    std::vector<Timer> timers_, realtimeTimers_, deferred_;
    uint64_t seq_ = 0;
    size_t running_ = 0;
};

}  // namespace vex
