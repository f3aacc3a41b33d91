#pragma once
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "platform/Component.h"
#include "platform/Log.h"

namespace vex {

// CRTP base of every concrete component:
//   class Card : public ComponentOf<Card> { ... };
//   class BotCard : public ComponentOf<BotCard, Card> { ... };   // deriving from a component
// Instantiate copies components with T's copy constructor; fields of type Ref<> that point into
// the copied tree are turned to the copy, raw pointers are copied as they are.
template <class T, class Base = Component>
class ComponentOf : public Base {
public:
    using Base::Base;

    std::unique_ptr<Component> Clone() const override {
        if constexpr (std::is_copy_constructible_v<T>) {
            return std::make_unique<T>(static_cast<const T&>(*this));
        } else {
            LogError(std::string("Instantiate: component ") + typeName() + " cannot be copied; the copy lacks it");
            return nullptr;
        }
    }

    uint32_t callbackMask() const override {
        uint32_t m = 0;
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kCallbackUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kCallbackFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kCallbackLateUpdate;
        return m;
    }

    const char* typeName() const override { return typeid(T).name(); }
};

}  // namespace vex
