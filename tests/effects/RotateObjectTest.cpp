// The spinning ring: its kept factors and wrapped angles must give the rotation the plain
// formula gives, and an engine that is not drawn must pick the same spin up again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "effects/RotateObject.h"
#include "hosts/headless/HeadlessHost.h"
#include "platform/Platform.h"

using namespace vex;

namespace {

// Compares bytes, which is stricter than comparing numbers: 0.0 and -0.0 differ here, while two
// NaNs with the same bits are equal.
bool SameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The wrap as fmod defines it, the reference for Mathf::Repeat360's shortcuts.
float Wrap360(float deg) {
    // fmod keeps the sign of its first argument, so -10 stays -10 here and becomes 350 on the next
    // line.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // Needed for tiny negative values: -1e-30 + 360 rounds to exactly 360, which must come out as
    // 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

// Spins its own angles as a ring should and sets the world rotation through the transform,
// every fixed step. A rotation set from outside is read back, as the ring does.
class PlainSpin : public ComponentOf<PlainSpin> {
public:
    const RotateObject* ring = nullptr;  // its axis and speed
    // World angles in degrees, carried from step to step so that they do not pass through a
    // quaternion each time.
    Vector3 angles;
    // The local rotation as it stood after the last write; any other value at the next step means
    // something else turned the object.
    Quaternion written;
    bool started = false;
    void FixedUpdate() override {
        // Euler angles are read back only at the first step or after an outside change. Reading
        // them every step would add rounding from the conversion and could return a different set
        // of angles for the same rotation.
        if (!started || !SameBits(transform().localRotation, written)) angles = transform().eulerAngles();
        started = true;
        float step = ring->speed * engine().clock().fixedDeltaTime();
        if (ring->axis == RotateObject::Axis::x) angles.x += step;
        if (ring->axis == RotateObject::Axis::y) angles.y += step;
        if (ring->axis == RotateObject::Axis::z) angles.z += step;
        angles = {Wrap360(angles.x), Wrap360(angles.y), Wrap360(angles.z)};
        // The angles are set in world space but the local rotation is remembered, since that is
        // what the next step compares. Under a tilted parent the two differ.
        transform().SetEulerAngles(angles);
        written = transform().localRotation;
    }
};

// A host with one ring under a tilted parent, so that world and local rotation are not the same
// and a mix-up of the two shows.
struct Ring {
    HeadlessHost host;
    GameObject* ringObject;
    RotateObject* ring;
    Ring(RotateObject::Axis axis, float speed) {
        // One frame is then as long as one fixed step, so counting frames counts steps.
        host.SetFrameSeconds(0.01);
        Engine& e = host.engine();
        GameObject* canvas = e.CreateObject("Canvas");
        GameObject* area = e.CreateObject("Area", canvas);
        area->transform().SetLocalEulerAngles({10, 20, 30});
        ringObject = e.CreateObject("Ring", area);
        ring = ringObject->AddComponent<RotateObject>();
        ring->axis = axis;
        ring->speed = speed;
    }
};

}  // namespace

TEST(RotateObject, MatchesThePlainSpinThroughWrapsTurnsBackAndOutsideChanges) {
    for (auto axis : {RotateObject::Axis::x, RotateObject::Axis::y, RotateObject::Axis::z}) {
        Ring r(axis, 1234.5f);  // about 12 degrees a step: many wraps
        // The twin shares the ring's parent and thus its tilt, which makes the two local rotations
        // directly comparable.
        GameObject* twin = r.host.engine().CreateObject("Twin", r.ringObject->parent());
        PlainSpin* plain = twin->AddComponent<PlainSpin>();
        // Axis and speed are read from the ring at each step, so the reversal below reaches both
        // objects.
        plain->ring = r.ring;
        for (int frame = 0; frame < 300; ++frame) {
            if (frame == 100) r.ring->speed = -r.ring->speed;  // as a reverse card turns it
            // Both are turned before the frame runs, so each has to notice the change and go on
            // from the new angles. 355 lies just short of a wrap.
            if (frame == 200)
                for (GameObject* g : {r.ringObject, twin}) g->transform().SetLocalEulerAngles({5, 355, 90});
            r.host.RunFrame();
            ASSERT_TRUE(SameBits(twin->transform().localRotation, r.ringObject->transform().localRotation))
                << "axis " << static_cast<int>(axis) << ", frame " << frame;
        }
    }
}

TEST(RotateObject, AnUndrawnEngineKeepsTheAngleAndDrawnAgainSpinsAsIfDrawnThroughout) {
    // Two equal hosts that differ only in whether they draw; they must be run for the same number
    // of frames throughout.
    Ring drawn(RotateObject::Axis::z, -20), undrawn(RotateObject::Axis::z, -20);
    undrawn.host.engine().SetDrawn(false);
    drawn.host.RunFrames(3);
    undrawn.host.RunFrames(3);
    const Quaternion held = undrawn.ringObject->transform().localRotation;
    for (int frame = 0; frame < 500; ++frame) {
        // The speed changes while one engine is undrawn, so the angle cannot be made up from
        // elapsed time and the latest speed. At 0.01 seconds a step, 253 steps of -0.2 degrees and
        // 250 of 0.35 give -50.6 + 87.5 = 36.9 degrees.
        if (frame == 250) {
            drawn.ring->speed = 35;
            undrawn.ring->speed = 35;
        }
        drawn.host.RunFrame();
        undrawn.host.RunFrame();
    }
    EXPECT_TRUE(SameBits(undrawn.ringObject->transform().localRotation, held)) << "nothing is computed undrawn";
    EXPECT_FALSE(SameBits(drawn.ringObject->transform().localRotation, held));
    // Asking an undrawn engine for its draw list is answered with a warning in the log.
    undrawn.host.DrawList();
    EXPECT_TRUE(undrawn.host.LogContains("may be stale"));
    undrawn.host.engine().SetDrawn(true);
    // Both hosts take this step, which keeps their step counts equal while the undrawn one catches
    // up.
    drawn.host.RunFrame();
    undrawn.host.RunFrame();
    EXPECT_TRUE(SameBits(undrawn.ringObject->transform().localRotation, drawn.ringObject->transform().localRotation));
}

TEST(RotateObject, TheAngleWrapGivesFmodsBitsEverywhere) {
    // Values where a shortcut may part from fmod: -360 gives -0.0, which is not below zero and so
    // keeps its sign, and infinity gives NaN, which passes both comparisons untouched.
    std::vector<float> values = {-0.0f,
                                 0.0f,
                                 360.0f,
                                 720.0f,
                                 -360.0f,
                                 -720.0f,
                                 1e-30f,
                                 -1e-30f,
                                 1e9f,
                                 -1e9f,
                                 std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // Takes the eight nearest floats on each side of every edge, where rounding decides whether a
    // value wraps.
    for (float edge : {0.0f, 360.0f, 720.0f, -360.0f}) {
        float below = edge, above = edge;
        for (int k = 0; k < 8; ++k) {
            below = std::nextafter(below, -1e9f);
            above = std::nextafter(above, 1e9f);
            values.insert(values.end(), {below, above});
        }
    }
    // A sweep of about 8,100 values across several turns in both directions.
    for (float a = -1500.0f; a < 1500.0f; a += 0.37f) values.push_back(a);
    for (float v : values) {
        const float got = Mathf::Repeat360(v), want = Wrap360(v);
        EXPECT_TRUE(std::memcmp(&got, &want, sizeof got) == 0) << v << ": " << got << " against " << want;
    }
}
