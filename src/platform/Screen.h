#pragma once

namespace vex {

// Static view of the current engine's screen: device pixels and pixel ratio.
struct Screen {
    static int width();
    static int height();
    static float devicePixelRatio();
};

}  // namespace vex
