#pragma once

namespace vex {

class Button;
class GameObject;
class SceneBuilder;

// Scene content of the rewarded advertisements: the status light and readiness check that any
// button offering one carries, and the menu's reward notice panel.
class RewardedAdControls {
public:
    // Makes `button` take presses only while an advertisement can be shown, with a status light
    // at its left edge.
    static void Attach(const SceneBuilder& make, Button* button);
    // The reward notice: inactive, with its label and an OK control that closes it.
    static GameObject* BuildRewardNotice(const SceneBuilder& make, GameObject* parent);
};

}  // namespace vex
