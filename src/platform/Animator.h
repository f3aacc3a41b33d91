#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ComponentOf.h"
#include "platform/Event.h"
#include "platform/Routine.h"
#include "platform/Vector2.h"
#include "platform/Vector3.h"

namespace vex {

class GameObject;

// What a named animation state does, over `duration` seconds of game time (linear, once per
// frame): any of fade the object's panel opacity (a CanvasGroup, added if missing), scale it,
// move its anchored position. The end values are set exactly when the state ends.
struct AnimationState {
    std::string name;
    float duration = 0.5f;
    bool fade = false;
    float alphaFrom = 0.0f, alphaTo = 1.0f;
    bool scale = false;
    Vector3 scaleFrom = Vector3::one(), scaleTo = Vector3::one();
    bool move = false;
    Vector2 positionFrom, positionTo;
    bool deactivateAtEnd = false;  // e.g. a "Fade-out" that hides the panel
    bool unscaledTime = false;     // runs while the time scale is 0 (pause panels)
    // Anything else the state does, called each frame with the progress t in 0..1 (after the
    // built-in motions). Copied with the animator; find objects from the one passed in.
    std::function<void(GameObject& object, float t)> apply;

    static AnimationState Fade(std::string name, float from, float to, float duration, bool deactivateAtEnd = false) {
        AnimationState s;
        s.name = std::move(name);
        s.fade = true;
        s.alphaFrom = from;
        s.alphaTo = to;
        s.duration = duration;
        s.deactivateAtEnd = deactivateAtEnd;
        return s;
    }
};

// Named animation states ("Fade-in", "Fade-out") of an object; scenes register what each does.
class Animator : public ComponentOf<Animator> {
public:
    std::string defaultState;  // played each time the object becomes active, if set
    float speed = 1.0f;
    Event<const std::string&> onStateEnd;

    void AddState(AnimationState state);
    bool HasState(std::string_view name) const;
    // Starts the state from its beginning (stopping the one running). Unknown names are logged.
    void Play(std::string_view name);
    const std::string& currentState() const { return current_; }
    bool IsPlaying() const { return running_.IsRunning(); }
    // 0..1 through the current state.
    float normalizedTime() const { return normalized_; }

    void OnEnable() override;

private:
    Routine Run(AnimationState s);
    void Apply(const AnimationState& s, float t);
    std::vector<AnimationState> states_;
    std::string current_;
    float normalized_ = 0.0f;
    RoutineHandle running_;
};

}  // namespace vex
