/*
 * Hands the owning object to the engine's delayed Destroy once, when the component starts.
 */
#include "frontend/AutoDestroy.h"

#include "platform/GameObject.h"

namespace vex {

void AutoDestroy::Start() { Destroy(gameObject(), time); }

}  // namespace vex
