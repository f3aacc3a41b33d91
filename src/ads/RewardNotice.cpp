/*
 * Registers the panel as the one instance while hiding it, then lets callers set its text and show
 * it, faded in where possible.
 */
#include "ads/RewardNotice.h"

#include "platform/Animator.h"
#include "platform/GameObject.h"

namespace vex {

void RewardNotice::Awake() {
    Instance = this;
    gameObject()->SetActive(false);
}

void RewardNotice::SetName(const std::string& name) {
    if (label) label->text = name;
}

void RewardNotice::Show() {
    gameObject()->SetActive(true);
    if (Animator* anim = GetComponent<Animator>(); anim && anim->HasState("Fade-in")) anim->Play("Fade-in");
}

}  // namespace vex
