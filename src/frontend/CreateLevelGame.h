#pragma once

#include "platform/ComponentOf.h"

namespace vex {

// Strips a level's placeholder children when it starts: each child loses its mesh and every
// child of its own, keeping only its place (a layout of empty anchors).
class CreateLevelGame : public ComponentOf<CreateLevelGame> {
public:
    void Start() override;
};

}  // namespace vex
