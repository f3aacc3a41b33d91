#pragma once

#include "platform/ComponentOf.h"

namespace vex {

// Removes its object `time` game seconds after it starts.
class AutoDestroy : public ComponentOf<AutoDestroy> {
public:
    float time = 2;

    void Start() override;
};

}  // namespace vex
