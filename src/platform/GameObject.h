#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Transform.h"

namespace vex {

class Engine;
class Image;
class Text;
class CanvasGroup;
class Gradient;

// A node of the scene: name, active flag, parent, ordered children, transform, components.
// Objects are made by Engine::CreateObject / CreateTemplate / Instantiate and removed by
// Destroy; keep them across frames in Ref<GameObject> fields.
class GameObject final : public Object {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool activeSelf() const { return activeSelf_; }
    // Active itself and all its parents, not a template, not being destroyed.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Shows or hides the object; hiding stops the routines of its components.
    void SetActive(bool active);

    GameObject* parent() const { return parent_; }
    GameObject* root();
    // A null parent makes it a root object. With worldPositionStays the world placement is kept.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    bool IsChildOf(const GameObject* ancestor) const;

    int childCount() const { return static_cast<int>(children_.size()); }
    // Null (and a log line) when out of range.
    GameObject* GetChild(int index) const;
    const std::vector<GameObject*>& children() const { return children_; }
    // First direct child of this name.
    GameObject* FindChild(std::string_view name) const;
    // Relative path of child names, "Panel/Button/Text"; null when a step is missing.
    GameObject* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    // Later siblings are drawn on top and hit first.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // "Canvas/EndGameUI/Panel".
    std::string path() const;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Adds a component; Awake runs now if the object is active (during a scene build, after the
    // builder has made the whole scene).
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* p = c.get();
        Attach(std::move(c));
        return p;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get()); p && !c->destroyRequested()) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get()); p && !c->destroyRequested()) out.push_back(p);
        return out;
    }
    // Depth first, this object first; skips inactive objects unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* p = GetComponent<T>()) return p;
        for (GameObject* ch : children_)
            if (T* p = ch->GetComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then up through the parents.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent_)
            if (T* p = g->GetComponent<T>()) return p;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    Engine& engine() const { return *engine_; }
    // A template (or inside one): dormant, never drawn or called; copied by Instantiate.
    bool isTemplate() const { return dormant_; }
    // Marked to survive scene loads (set on its root by DontDestroyOnLoad).
    bool persistent() const;

private:
    friend class Engine;
    friend class HitTester;
    friend class DrawListBuilder;
    GameObject(Engine* engine, std::string name);
    void Attach(std::unique_ptr<Component> c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get()); p && !c->destroyRequested()) out.push_back(p);
        for (GameObject* ch : children_) ch->CollectInChildren<T>(out, includeInactive);
    }

    Engine* engine_;
    std::string name_;
    Transform transform_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool templateRoot_ = false;
    bool dormant_ = false;
    bool persistent_ = false;
    bool inert_ = false;  // destruction is due: no callbacks, not drawn, not found
    // The widgets the draw list and the hit test look at, found when components come and go.
    Image* image_ = nullptr;
    Text* text_ = nullptr;
    CanvasGroup* group_ = nullptr;
    Gradient* gradient_ = nullptr;
    bool pointerTarget_ = false;  // has a Button, Slider or InputField
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}

template <class T>
T* Component::Instantiate(const T* original, GameObject* parent, bool keepWorldPlacement) const {
    if (!original || !original->gameObject()) return nullptr;
    const GameObject* src = original->gameObject();
    GameObject* copy = Instantiate(src, parent, keepWorldPlacement);
    if (!copy) return nullptr;
    // The matching component: the same n-th component of type T on the copy.
    size_t n = 0;
    for (const auto& c : src->components()) {
        if (c.get() == original) break;
        if (dynamic_cast<const T*>(c.get())) ++n;
    }
    auto found = copy->GetComponents<T>();
    return n < found.size() ? found[n] : nullptr;
}

template <class T>
bool Component::ClaimSingleInstance(Ref<T>& instance, bool persistent) {
    T* self = dynamic_cast<T*>(this);
    if (instance && instance.get() != self) {
        Destroy(gameObject());
        return false;
    }
    instance = self;
    if (persistent) DontDestroyOnLoad(gameObject());
    return true;
}

}  // namespace vex
