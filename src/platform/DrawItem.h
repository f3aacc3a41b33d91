#pragma once
#include <cstdint>

namespace vex {

// One entry of the draw list the engine hands the host after each frame. Plain 4-byte fields
// only, so the layout is the same natively and in wasm32 (the web host reads it straight from
// linear memory: 34 fields, 136 bytes). Strings are byte ranges of the engine's draw string
// table (Engine::drawStrings()), valid until the next frame.
//
// Coordinates are reference-stage units (1080 x 1920) with the origin at the stage's top-left
// corner and y pointing down, i.e. ready for a 2D canvas after the stage-to-screen scale.
struct DrawItem {
    enum Kind : uint32_t { kImage = 1, kText = 2 };
    enum Flags : uint32_t { kHasGradient = 1u << 0, kBold = 1u << 1, kGradientHorizontal = 1u << 2 };

    uint32_t objectId;    // GameObject::instanceId()
    uint32_t kind;        // kImage or kText
    float x, y;           // centre of the rectangle
    float width, height;  // on-screen lengths of the rectangle's sides (after scale and 3D turns)
    float rotation;       // degrees, clockwise on screen
    // Affine map of the unit square: a point (u, v) with u, v in [-0.5, 0.5] (v down) lies at
    // X = a*u + c*v + e, Y = b*u + d*v + f. Mirrors and edge-on turns show up here.
    float a, b, c, d, e, f;
    float color[4];                           // RGBA 0..1; alpha already multiplied by the inherited panel opacity
    float gradientTop[4], gradientBottom[4];  // when kHasGradient: multiply over color
    uint32_t flags;
    uint32_t spriteOffset, spriteLength;  // sprite or shape name (images)
    uint32_t textOffset, textLength;      // label text (texts)
    float fontSize;
    uint32_t alignment;  // TextAlignment value
    float fillAmount;    // images: 0..1 share drawn from the left (slider fills); 1 = whole
    uint32_t depth;      // depth in the hierarchy (root = 0)
};

static_assert(sizeof(DrawItem) == 34 * 4, "DrawItem must stay a flat array of 4-byte fields");

}  // namespace vex
