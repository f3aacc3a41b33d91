/*
 * Gives game code its view of one node in the object tree: activity, parent and sibling links, and
 * lookup by name or path. Reads walk the parent and child pointers directly. Changes to activity,
 * parent, sibling order or components are passed through EngineInternals to the owning engine,
 * which keeps the root list and brings component states into line.
 */
#include "platform/GameObject.h"

#include "platform/Engine.h"
#include "platform/EngineInternals.h"
#include "platform/Log.h"

namespace vex {

GameObject::GameObject(Engine* engine, std::string name) : engine_(engine), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Set before the engine is told, because it recomputes the subtree from this flag. Under an
    // inactive parent the object stays off and the flag takes effect once the parent comes on.
    activeSelf_ = active;
    EngineInternals::ActiveChanged(*engine_, this);
}

GameObject* GameObject::root() {
    GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    EngineInternals::SetParentOf(*engine_, this, parent, worldPositionStays);
}

// An object counts as a child of itself, which also stops SetParent from making an object its own
// parent.
bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (g == ancestor) return true;
    return false;
}

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Log("GetChild: " + path() + " has no child " + std::to_string(index) + " (it has " +
            std::to_string(childCount()) + ")");
        return nullptr;
    }
    return children_[static_cast<size_t>(index)];
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (GameObject* c : children_)
        if (!c->inert_ && c->name_ == name) return c;
    return nullptr;
}

// Descends one segment at a time and ends with null at the first name not found. An empty path
// gives this object, and empty segments are skipped, so "A//B" finds the same as "A/B".
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* g = this;
    while (!path.empty() && g) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (!part.empty()) g = g->FindChild(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(g);
}

int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : engine_->roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this) return static_cast<int>(i);
    // Reached when the object is in no list, as after Unlink.
    return -1;
}

void GameObject::SetSiblingIndex(int index) { EngineInternals::SetSiblingIndexOf(*engine_, this, index); }

void GameObject::SetAsLastSibling() { EngineInternals::SetSiblingIndexOf(*engine_, this, 1 << 30); }

std::string GameObject::path() const {
    std::string p = name_;
    for (const GameObject* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
    return p;
}

// Read from the root, where DontDestroyOnLoad sets it; a child moved under another root takes on
// that root's answer.
bool GameObject::persistent() const {
    const GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g->persistent_;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    EngineInternals::AttachComponent(*engine_, this, std::move(c));
}

}  // namespace vex
