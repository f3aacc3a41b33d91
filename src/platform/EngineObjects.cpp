// The object tree: making, linking, activating, copying and finding objects and components.
#include "platform/Engine.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Gradient.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Log.h"
#include "platform/Slider.h"
#include "platform/Text.h"

namespace vex {

// Notes every reference copied while a tree is being copied, and what was copied to what.
struct InstantiateSession final : detail::RefRemapSession {
    // Maps both objects and components of the original tree to their counterparts in the copy.
    std::unordered_map<const Object*, Object*> copies;
    // References destroyed while copying are taken out again, so the rebinding pass touches only
    // ones that still exist.
    std::unordered_set<detail::RefBase*> refs;
    std::vector<GameObject*> objects;  // the copies, pre-order
    void Noted(detail::RefBase* r) override { refs.insert(r); }
    void Forgotten(detail::RefBase* r) override { refs.erase(r); }
};

// Makes and links the object but leaves its active state uncomputed; callers follow with
// RefreshHierarchy. A parent from another engine is ignored and the object becomes a root.
GameObject* Engine::NewObject(std::string name, GameObject* parent, bool templ) {
    if (parent && parent->engine_ != this) parent = nullptr;
    auto* g = new GameObject(this, std::move(name));
    g->templateRoot_ = templ;
    ++objectCount_;
    // Link clamps the index to the list size, so this large value means "last".
    Link(g, parent, 1 << 30);
    return g;
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    GameObject* g = NewObject(std::move(name), parent, false);
    RefreshHierarchy(g);
    return g;
}

GameObject* Engine::CreateTemplate(std::string name, GameObject* parent) {
    GameObject* g = NewObject(std::move(name), parent, true);
    RefreshHierarchy(g);
    return g;
}

// Changes only the tree links. The active and dormant flags stay as they were until
// RefreshHierarchy runs.
void Engine::Link(GameObject* g, GameObject* parent, int index) {
    auto& list = parent ? parent->children_ : roots_;
    size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), g);
    g->parent_ = parent;
}

void Engine::Unlink(GameObject* g) {
    auto& list = g->parent_ ? g->parent_->children_ : roots_;
    auto it = std::find(list.begin(), list.end(), g);
    if (it != list.end()) list.erase(it);
    g->parent_ = nullptr;
}

void Engine::SetSiblingIndexOf(GameObject* g, int index) {
    auto& list = g->parent_ ? g->parent_->children_ : roots_;
    auto it = std::find(list.begin(), list.end(), g);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts positions after the removal: moving A to 2 in A, B, C, D leaves B, C, D and
    // gives B, C, A, D.
    size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), g);
}

void Engine::SetParentOf(GameObject* g, GameObject* parent, bool worldPositionStays) {
    if (parent == g->parent_) return;
    // Linking an object under its own descendant would cut the loop off from the roots and make
    // the recursive walks endless.
    if (parent && parent->IsChildOf(g)) {
        LogError("SetParent: " + parent->path() + " lies under " + g->path() + "; the parent is not changed");
        return;
    }
    if (parent && parent->engine_ != this) return;
    // World placement is read while the old parent is still linked, because it depends on that
    // parent.
    Vector3 pos = g->transform_.position();
    Quaternion rot = g->transform_.rotation();
    Vector3 scale = g->transform_.lossyScale();
    Unlink(g);
    Link(g, parent, 1 << 30);
    if (worldPositionStays) {
        g->transform_.SetPosition(pos);
        g->transform_.SetRotation(rot);
        Vector3 ps = parent ? parent->transform_.lossyScale() : Vector3::one();
        // A world scale of 6 under a parent scale of 2 gives a local scale of 3. On an axis where
        // the parent's scale is 0, the world value is used undivided.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        g->transform_.localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    }
    RefreshHierarchy(g);
}

void Engine::ActiveChanged(GameObject* g) { RefreshHierarchy(g); }

// Settles the flags of the whole subtree, parents before children, and collects the objects whose
// state flipped. It calls no game code, so the flags are consistent before the first callback
// runs.
void Engine::ComputeState(GameObject* g, bool parentActive, bool parentDormant, std::vector<Ref<GameObject>>& on,
                          std::vector<Ref<GameObject>>& off) {
    bool was = g->activeInHierarchy_;
    g->dormant_ = g->templateRoot_ || parentDormant;
    bool now = g->activeSelf_ && parentActive && !g->dormant_ && !g->inert_;
    g->activeInHierarchy_ = now;
    if (now && !was) on.push_back(g);
    if (!now && was) off.push_back(g);
    for (GameObject* c : g->children_) ComputeState(c, now, g->dormant_, on, off);
}

// Must follow each change to an object's parent, active flag or template mark. Flags are computed
// first and callbacks run afterwards from weak references, which read null if an earlier callback
// got the object destroyed.
void Engine::RefreshHierarchy(GameObject* g) {
    std::vector<Ref<GameObject>> on, off;
    bool parentActive = g->parent_ ? g->parent_->activeInHierarchy_ : true;
    bool parentDormant = g->parent_ ? g->parent_->dormant_ : false;
    ComputeState(g, parentActive, parentDormant, on, off);
    for (auto& r : off) {
        GameObject* o = r.get();
        if (!o) continue;
        // Indexed rather than iterated, because OnDisable may add a component and reallocate the
        // vector.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            DisableComponent(c);
            c->StopAllRoutines();
        }
    }
    for (auto& r : on) {
        GameObject* o = r.get();
        for (size_t i = 0; o && i < o->components_.size(); ++i) {
            // An earlier callback may have deactivated the object again; its remaining components
            // are then left alone.
            if (!o->activeInHierarchy_) break;
            Component* c = o->components_[i].get();
            if (c->destroyRequested_) continue;
            // During a build the callbacks are put off, and FlushPendingAwakes later runs them in
            // two passes.
            if (building_ > 0) {
                pendingAwake_.push_back(c);
                continue;
            }
            if (!c->awoken_) WakeComponent(c);
            EnableComponent(c);
        }
    }
}

void Engine::AttachComponent(GameObject* g, std::unique_ptr<Component> c) { AttachInternal(g, std::move(c), true); }

void Engine::RefreshWidgets(GameObject* g) {
    g->image_ = nullptr;
    g->text_ = nullptr;
    g->group_ = nullptr;
    g->gradient_ = nullptr;
    g->pointerTarget_ = false;
    for (auto& c : g->components_)
        if (!c->destroyRequested_) NoteWidget(g, c.get());
}

// The first component of each kind wins, so a second Image on the same object does not replace the
// one noted. RefreshWidgets clears the fields before it calls this for each remaining component.
void Engine::NoteWidget(GameObject* g, Component* p) {
    if (auto* im = dynamic_cast<Image*>(p)) {
        if (!g->image_) g->image_ = im;
    } else if (auto* tx = dynamic_cast<Text*>(p)) {
        if (!g->text_) g->text_ = tx;
    } else if (auto* cg = dynamic_cast<CanvasGroup*>(p)) {
        if (!g->group_) g->group_ = cg;
    } else if (auto* gr = dynamic_cast<Gradient*>(p)) {
        if (!g->gradient_) g->gradient_ = gr;
    } else if (dynamic_cast<Button*>(p) || dynamic_cast<Slider*>(p) || dynamic_cast<InputField*>(p))
        g->pointerTarget_ = true;
}

// Hands ownership to the object, while components_ keeps a plain pointer for engine-wide lookup.
// Serials only grow, so appending keeps components_ sorted for the binary search in Unregister.
void Engine::AttachInternal(GameObject* g, std::unique_ptr<Component> c, bool wake) {
    Component* p = c.get();
    p->gameObject_ = g;
    p->serial_ = nextSerial_++;
    components_.push_back({p->serial_, p});
    g->components_.push_back(std::move(c));
    // The widgets of a live object are kept up to date on every change, so the one added last
    // only needs noting (a copy of a card tree adds a dozen); an object being destroyed may
    // hold components marked for destruction, and is looked at again in full.
    if (g->inert_)
        RefreshWidgets(g);
    else
        NoteWidget(g, p);
    // CloneTree passes wake as false: its components must not run Awake until their references
    // have been rebound.
    if (!wake || !g->activeInHierarchy_) return;
    if (building_ > 0) {
        pendingAwake_.push_back(p);
        return;
    }
    WakeComponent(p);
    EnableComponent(p);
}

GameObject* Engine::CloneTree(const GameObject* src, GameObject* parent, InstantiateSession& session) {
    auto* g = new GameObject(this, src->name_);
    ++objectCount_;
    // The list is empty only for the top object, so a copied template comes out live while
    // templates nested inside it remain templates.
    g->templateRoot_ = session.objects.empty() ? false : src->templateRoot_;
    g->activeSelf_ = src->activeSelf_;
    g->transform_.CopyLocalFrom(src->transform_);
    Link(g, parent, 1 << 30);
    session.copies[src] = g;
    session.objects.push_back(g);
    for (const auto& c : src->components_) {
        if (c->destroyRequested_) continue;
        std::unique_ptr<Component> copy = c->Clone();
        if (!copy) continue;
        session.copies[c.get()] = copy.get();
        AttachInternal(g, std::move(copy), false);
    }
    // Recursion appends children in source order, so sibling order carries over; children due for
    // destruction are left out.
    for (const GameObject* child : src->children_)
        if (!child->inert_) CloneTree(child, g, session);
    return g;
}

// Copies the tree as a root, rebinds its references, places it under the parent, and only then
// lets RefreshHierarchy run Awake and OnEnable. Game code in the copy therefore sees finished
// references and its final parent.
GameObject* Engine::Instantiate(const GameObject* original, GameObject* parent, bool keepWorldPlacement) {
    if (!original) {
        LogError("Instantiate: the original is missing (destroyed or never set)");
        return nullptr;
    }
    if (parent && (parent->engine_ != this || parent->inert_)) parent = nullptr;
    InstantiateSession session;
    // The previous session is saved and put back, so a copy made inside another one does not end
    // the outer session's tracking.
    detail::RefRemapSession* previous = detail::RefRemapSession::active;
    detail::RefRemapSession::active = &session;
    GameObject* copy = CloneTree(original, nullptr, session);
    detail::RefRemapSession::active = previous;
    // References into the original tree now point at the matching copies.
    for (detail::RefBase* r : session.refs) {
        auto it = session.copies.find(r->object());
        // A reference to something outside the copied tree has no entry here and goes on pointing
        // at the same object as the original's.
        if (it != session.copies.end()) r->Rebind(it->second);
    }
    if (keepWorldPlacement) {
        Vector3 pos = original->transform_.position();
        Quaternion rot = original->transform_.rotation();
        Vector3 scale = original->transform_.lossyScale();
        Unlink(copy);
        Link(copy, parent, 1 << 30);
        copy->transform_.SetPosition(pos);
        copy->transform_.SetRotation(rot);
        Vector3 ps = parent ? parent->transform_.lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        copy->transform_.localScale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    } else if (parent) {
        // Only the links change here, so the local placement copied from the original now applies
        // relative to the new parent.
        Unlink(copy);
        Link(copy, parent, 1 << 30);
    }
    RefreshHierarchy(copy);
    return copy;
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The mark goes on the root, so passing a nested object keeps its whole tree.
    object->root()->persistent_ = true;
}

// "Canvas/Panel/Text" looks for a root named "Canvas" and hands it "Panel/Text". If several roots
// share the name, the next is tried when one lacks the rest of the path. Inactive roots are
// searched too.
GameObject* Engine::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (GameObject* r : roots_) {
        if (r->inert_ || r->dormant_ || r->name_ != first) continue;
        if (GameObject* g = r->Find(rest)) return g;
    }
    return nullptr;
}

bool Engine::Findable(const Component* c, bool includeInactive) const {
    const GameObject* g = c->gameObject_;
    // Templates and anything being destroyed stay hidden even when inactive objects are asked for.
    if (c->destroyRequested_ || g->inert_ || g->dormant_) return false;
    return includeInactive || g->activeInHierarchy_;
}

}  // namespace vex
