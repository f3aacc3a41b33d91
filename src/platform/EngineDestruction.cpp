// Destroy: inert at once, freed at the end of the frame (or of the host call), or after a delay.
#include "platform/Engine.h"

#include <algorithm>

namespace vex {

namespace {
// Heap order for pending destructions. The std heap functions keep the greatest element in front,
// so "greater" here means due later, and the earliest entry surfaces first. Equal due times fall
// back to request order: of seq 4 and seq 7 due together, 4 goes first.
struct DestroyLater {
    bool operator()(const auto& a, const auto& b) const { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }
};
}  // namespace

// Marks the whole subtree before RefreshHierarchy runs, so disable callbacks already see every
// object in it as going, and a Destroy on one of them returns early.
void Engine::MakeInert(GameObject* g) {
    std::vector<GameObject*> stack{g};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->inert_ = true;
        o->destroyRequested_ = true;
        for (GameObject* c : o->children_) stack.push_back(c);
    }
    RefreshHierarchy(g);
}

void Engine::Destroy(Object* target, float delaySeconds) {
    if (!target) return;
    if (delaySeconds > 0) {
        // The target stays fully live until the delay runs out and is not marked, so an immediate
        // Destroy may still overtake this entry. The entry's reference is then null when it comes
        // due and is skipped.
        destroyHeap_.push_back({clock_.time() + delaySeconds, destroySeq_++, clock_.frameCount(), Ref<Object>(target)});
        std::push_heap(destroyHeap_.begin(), destroyHeap_.end(), DestroyLater{});
        return;
    }
    if (target->destroyRequested_) return;
    if (auto* g = dynamic_cast<GameObject*>(target)) {
        MakeInert(g);
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        c->destroyRequested_ = true;
        // Runs after the flag is set, since RefreshWidgets skips flagged components; a second
        // Image on the object, for example, then takes over as its image.
        RefreshWidgets(c->gameObject_);
        DisableComponent(c);
        c->StopAllRoutines();
    }
    // Freed at the end of the frame, or at the end of the host call (press, scene load) that
    // asked for it; never while the caller may still be using it.
    destroyHeap_.push_back({clock_.time(), destroySeq_++, clock_.frameCount(), Ref<Object>(target)});
    std::push_heap(destroyHeap_.begin(), destroyHeap_.end(), DestroyLater{});
}

void Engine::EndHostCall() {
    if (!inFrame_) RunDueDestructions();
}

void Engine::RunDueDestructions() {
    double now = clock_.time() + 1e-9;
    while (!destroyHeap_.empty() && destroyHeap_.front().due <= now) {
        std::pop_heap(destroyHeap_.begin(), destroyHeap_.end(), DestroyLater{});
        Ref<Object> target = destroyHeap_.back().target;
        // The entry leaves the heap before the destruction runs, because OnDestroy may call
        // Destroy and push new entries. Those already due are handled by this same loop.
        destroyHeap_.pop_back();
        if (Object* o = target.get()) DestroyNow(o);
    }
}

void Engine::DestroyNow(Object* target) {
    if (auto* g = dynamic_cast<GameObject*>(target))
        DestroyObjectNow(g);
    else if (auto* c = dynamic_cast<Component*>(target))
        DestroyComponentNow(c);
}

void Engine::DestroyComponentNow(Component* c) {
    c->destroyRequested_ = true;
    DisableComponent(c);
    c->StopAllRoutines();
    if (c->awoken_) c->OnDestroy();
    // OnDestroy may have started routines again.
    c->StopAllRoutines();
    Unregister(c);
    GameObject* g = c->gameObject_;
    for (auto it = g->components_.begin(); it != g->components_.end(); ++it)
        if (it->get() == c) {
            // Keeps the component alive until the list and the cached widget pointers no longer
            // name it.
            std::unique_ptr<Component> doomed = std::move(*it);
            g->components_.erase(it);
            RefreshWidgets(g);
            break;
        }
}

void Engine::DestroyObjectNow(GameObject* g) {
    if (!g->inert_) MakeInert(g);
    // OnDestroy of every component of the tree, then the tree goes.
    std::vector<Ref<Component>> all;
    std::vector<GameObject*> stack{g};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->components_) all.push_back(c.get());
        // Pushing children in reverse makes the stack yield them in sibling order, so OnDestroy
        // runs parent first, then each child's subtree in turn.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    for (auto& r : all)
        if (Component* c = r.get()) {
            c->destroyRequested_ = true;
            c->StopAllRoutines();
            if (c->awoken_) c->OnDestroy();
            c->StopAllRoutines();
        }
    // Comes after the OnDestroy calls, which can therefore still reach the parent.
    Unlink(g);
    std::vector<GameObject*> order;
    stack.push_back(g);
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        for (GameObject* c : o->children_) stack.push_back(c);
    }
    // Parents precede their children in this list, so walking it backwards frees children first.
    // For A with children B and C the order is A, C, B, and the frees run B, C, A.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* o = *it;
        for (auto& c : o->components_) Unregister(c.get());
        o->components_.clear();
        --objectCount_;
        delete o;
    }
}

}  // namespace vex
