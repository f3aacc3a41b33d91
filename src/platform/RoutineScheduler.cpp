#include "platform/RoutineScheduler.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Component.h"

namespace vex {

namespace {
// Due-time tolerance: frame times are float sums, so 60 frames of 1/60 s must count as 1 s.
constexpr double kDueEpsilon = 1e-6;

struct TimerLater {
    template <class T>
    bool operator()(const T& a, const T& b) const {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
};
}  // namespace

RoutineScheduler::RoutineScheduler(Clock& clock) : clock_(clock) {}

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : slots_) {
        if (s.state != State::Free && s.coro) {
            auto c = s.coro;
            s.coro = {};
            s.state = State::Free;
            c.destroy();
        }
    }
}

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    RoutineHandle h = Create(std::move(routine), owner);
    Run(h);
    return h;
}

void RoutineScheduler::Run(RoutineHandle h) {
    if (!IsRunning(h)) return;
    if (slots_[h.slot()].state != State::Suspended) return;
    Resume(h.slot());
}

RoutineHandle RoutineScheduler::Create(Routine routine, Component* owner) {
    if (!routine.valid()) return {};
    uint32_t i;
    if (!free_.empty()) {
        i = free_.back();
        free_.pop_back();
    } else {
        i = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[i];
    s.coro = routine.Release();
    s.coro.promise().scheduler = this;
    s.coro.promise().slot = i;
    s.owner = owner;
    s.state = State::Suspended;
    s.stopRequested = false;
    s.waiters.clear();
    s.child = {};
    ++running_;
    return RoutineHandle(this, i, s.gen);
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    if (h.scheduler() != this || h.slot() >= slots_.size()) return false;
    const Slot& s = slots_[h.slot()];
    return s.state != State::Free && s.gen == h.generation() && !s.stopRequested;
}

Component* RoutineScheduler::OwnerOf(uint32_t slot) const {
    return slot < slots_.size() ? slots_[slot].owner : nullptr;
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (!IsRunning(h)) return;
    Slot& s = slots_[h.slot()];
    if (s.state == State::Running) {
        s.stopRequested = true;  // it is on the stack right now; end it when it suspends
        return;
    }
    Finish(h.slot());
}

RoutineScheduler::Ticket RoutineScheduler::Suspend(uint32_t slot) {
    Slot& s = slots_[slot];
    ++s.token;
    return Ticket{slot, s.gen, s.token};
}

bool RoutineScheduler::Valid(const Ticket& t) const {
    if (t.slot >= slots_.size()) return false;
    const Slot& s = slots_[t.slot];
    return s.state == State::Suspended && s.gen == t.gen && s.token == t.token && !s.stopRequested;
}

void RoutineScheduler::Resume(uint32_t slot) {
    Routine::Handle c;
    {
        Slot& s = slots_[slot];
        s.state = State::Running;
        ++s.token;  // invalidates any other ticket of the wait it leaves
        s.child = {};
        c = s.coro;
    }
    c.resume();
    Slot& s = slots_[slot];  // slots_ may have grown meanwhile
    if (c.done() || s.stopRequested)
        Finish(slot);
    else
        s.state = State::Suspended;
}

void RoutineScheduler::Finish(uint32_t slot) {
    Slot& s = slots_[slot];
    Routine::Handle c = s.coro;
    std::vector<Ticket> waiters = std::move(s.waiters);
    s.waiters.clear();
    RoutineHandle child = s.child;  // still running only if this one is being stopped
    s.child = {};
    s.coro = {};
    s.owner = nullptr;
    s.state = State::Free;
    s.stopRequested = false;
    ++s.gen;
    --running_;
    // Destroying the frame runs the destructors of its locals, which may start or stop routines:
    // the slot is already free and its generation moved on, so nothing can reach this one.
    c.destroy();
    free_.push_back(slot);
    // The child's ticket to resume this one is stale now, so stopping it cannot wake us.
    Stop(child);
    for (const Ticket& w : waiters)
        if (Valid(w)) Resume(w.slot);
}

void RoutineScheduler::WaitSeconds(uint32_t slot, float seconds, bool realtime) {
    Ticket t = Suspend(slot);
    double base = realtime ? clock_.unscaledTime() : clock_.time();
    Timer timer{base + static_cast<double>(seconds), seq_++, clock_.frameCount(), t};
    auto& heap = realtime ? realtimeTimers_ : timers_;
    heap.push_back(timer);
    std::push_heap(heap.begin(), heap.end(), TimerLater{});
}

void RoutineScheduler::WaitFrame(uint32_t slot) { nextFrame_.push_back(Suspend(slot)); }

void RoutineScheduler::WaitFixedStep(uint32_t slot) { nextFixed_.push_back(Suspend(slot)); }

bool RoutineScheduler::WaitFor(RoutineHandle target, uint32_t waiterSlot) {
    if (!IsRunning(target)) return false;
    Ticket t = Suspend(waiterSlot);
    slots_[target.slot()].waiters.push_back(t);
    return true;
}

bool RoutineScheduler::WaitForChild(RoutineHandle child, uint32_t parentSlot) {
    if (!WaitFor(child, parentSlot)) return false;
    slots_[parentSlot].child = child;
    return true;
}

void RoutineScheduler::RunFixedStep() {
    if (nextFixed_.empty()) return;
    // Two buffers swap roles so that a steady set of tweens allocates nothing per step.
    fixedBatch_.clear();
    fixedBatch_.swap(nextFixed_);
    for (const Ticket& t : fixedBatch_)
        if (Valid(t)) Resume(t.slot);
    fixedBatch_.clear();
}

void RoutineScheduler::RunTimers(std::vector<Timer>& heap, double now) {
    deferred_.clear();
    uint64_t frame = clock_.frameCount();
    while (!heap.empty() && heap.front().due <= now + kDueEpsilon) {
        std::pop_heap(heap.begin(), heap.end(), TimerLater{});
        Timer t = heap.back();
        heap.pop_back();
        if (!Valid(t.t)) continue;
        if (t.frame == frame) {  // began waiting in this very frame: at least one frame passes
            deferred_.push_back(t);
            continue;
        }
        Resume(t.t.slot);
    }
    for (const Timer& t : deferred_) {
        heap.push_back(t);
        std::push_heap(heap.begin(), heap.end(), TimerLater{});
    }
}

void RoutineScheduler::RunFrame() {
    if (!nextFrame_.empty()) {
        frameBatch_.clear();
        frameBatch_.swap(nextFrame_);
        for (const Ticket& t : frameBatch_)
            if (Valid(t)) Resume(t.slot);
        frameBatch_.clear();
    }
    RunTimers(timers_, clock_.time());
    RunTimers(realtimeTimers_, clock_.unscaledTime());
}

// ---- awaiters ----

bool Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    RoutineScheduler* s = parent.promise().scheduler;
    uint32_t slot = parent.promise().slot;
    Component* owner = s->OwnerOf(slot);
    // Through the owner, so that the child is stopped with it.
    RoutineHandle h = owner ? owner->StartRoutine(std::move(child)) : s->Start(std::move(child), nullptr);
    return s->WaitForChild(h, slot);
}

bool RoutineHandle::IsRunning() const { return sched_ && sched_->IsRunning(*this); }

bool RoutineHandle::Awaiter::await_suspend(Routine::Handle waiter) noexcept {
    RoutineScheduler* s = waiter.promise().scheduler;
    if (target.scheduler() != s) return false;
    return s->WaitFor(target, waiter.promise().slot);
}

void WaitSeconds::await_suspend(Routine::Handle h) noexcept {
    h.promise().scheduler->WaitSeconds(h.promise().slot, seconds, false);
}

void WaitSecondsRealtime::await_suspend(Routine::Handle h) noexcept {
    h.promise().scheduler->WaitSeconds(h.promise().slot, seconds, true);
}

void NextFrame::await_suspend(Routine::Handle h) noexcept { h.promise().scheduler->WaitFrame(h.promise().slot); }

void NextFixedStep::await_suspend(Routine::Handle h) noexcept {
    h.promise().scheduler->WaitFixedStep(h.promise().slot);
}

}  // namespace vex
