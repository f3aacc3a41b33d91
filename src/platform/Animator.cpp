/*
 * Plays named states on an object, one at a time. Play looks a state up by name, stops the running
 * routine and starts Run, which moves progress from 0 to 1 over the frames and has Apply turn it
 * into opacity, scale and position. When a state completes, listeners of onStateEnd get its name.
 */
#include "platform/Animator.h"

#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Mathf.h"

namespace vex {

void Animator::AddState(AnimationState state) {
    for (auto& s : states_)
        if (s.name == state.name) {
            // Replacing in place keeps names unique. A run in progress is unaffected, since Run
            // holds its own copy of the state.
            s = std::move(state);
            return;
        }
    states_.push_back(std::move(state));
}

bool Animator::HasState(std::string_view name) const {
    for (auto& s : states_)
        if (s.name == name) return true;
    return false;
}

void Animator::Play(std::string_view name) {
    const AnimationState* found = nullptr;
    for (auto& s : states_)
        if (s.name == name) found = &s;
    if (!found) {
        Log("Animator on " + gameObject()->path() + ": no state named \"" + std::string(name) + "\"");
        return;
    }
    StopRoutine(running_);
    current_ = found->name;
    normalized_ = 0;
    // Routines do not start on an inactive object, so only the pose at progress 0 is set.
    if (!gameObject()->activeInHierarchy()) {
        Apply(*found, 0);  // shows its first pose; it runs when shown again through Play
        return;
    }
    running_ = StartRoutine(Run(*found));
}

void Animator::OnEnable() {
    if (!defaultState.empty() && HasState(defaultState)) Play(defaultState);
}

void Animator::Apply(const AnimationState& s, float t) {
    GameObject* g = gameObject();
    if (s.fade) {
        CanvasGroup* cg = g->GetComponent<CanvasGroup>();
        if (!cg) cg = g->AddComponent<CanvasGroup>();
        cg->alpha = Mathf::LerpUnclamped(s.alphaFrom, s.alphaTo, t);
    }
    if (s.scale) g->transform().localScale = Vector3::LerpUnclamped(s.scaleFrom, s.scaleTo, t);
    if (s.move) g->transform().SetAnchoredPosition(Vector2::LerpUnclamped(s.positionFrom, s.positionTo, t));
    if (s.apply) s.apply(*g, t);
}

Routine Animator::Run(AnimationState s) {
    float elapsed = 0;
    Apply(s, 0);
    while (true) {
        co_await NextFrame();
        Clock& clock = engine().clock();
        elapsed += (s.unscaledTime ? clock.unscaledDeltaTime() : clock.deltaTime()) * speed;
        // With duration 0.5, elapsed 0.2 gives 0.4 and elapsed 0.6 is clamped to 1, so the end
        // pose is exact; a zero duration ends on the first frame after the start.
        float t = s.duration > 0 ? Mathf::Clamp01(elapsed / s.duration) : 1.0f;
        normalized_ = t;
        Apply(s, t);
        if (t >= 1.0f) break;
    }
    std::string name = s.name;
    if (s.deactivateAtEnd) gameObject()->SetActive(false);
    onStateEnd.Invoke(name);
}

}  // namespace vex
