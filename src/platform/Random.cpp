/*
 * Forwards each draw to the current engine's random source, which must exist because the pointer
 * is used unchecked.
 */
#include "platform/Random.h"

#include "platform/Engine.h"

namespace vex {

int Random::Range(int minInclusive, int maxExclusive) {
    return Engine::Current()->random().Range(minInclusive, maxExclusive);
}
float Random::Range(float minInclusive, float maxInclusive) {
    return Engine::Current()->random().Range(minInclusive, maxInclusive);
}
float Random::value() { return Engine::Current()->random().value(); }
Key128 Random::NewKey() { return Engine::Current()->random().NewKey(); }
// Reseeds the shared source, so it affects later draws by all of its users.
void Random::InitState(uint64_t seed) { Engine::Current()->random().Seed(seed); }

}  // namespace vex
