// The spinning ring: its kept factors and wrapped angles must give the rotation the plain
// formula gives, and an engine that is not drawn must pick the same spin up again.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/RotateObject.h"
#include "hosts/headless/HeadlessHost.h"
#include "platform/Platform.h"

using namespace vex;

namespace {

bool SameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Spins its own angles as a ring should and sets the world rotation through the transform,
// every fixed step. A rotation set from outside is read back, as the ring does.
class PlainSpin : public ComponentOf<PlainSpin> {
public:
    const RotateObject* ring = nullptr;  // its axis and speed
    Vector3 angles;
    Quaternion written;
    bool started = false;
    void FixedUpdate() override {
        if (!started || !SameBits(transform().localRotation, written)) angles = transform().eulerAngles();
        started = true;
        float step = ring->speed * engine().clock().fixedDeltaTime();
        if (ring->axis == RotateObject::Axis::x) angles.x += step;
        if (ring->axis == RotateObject::Axis::y) angles.y += step;
        if (ring->axis == RotateObject::Axis::z) angles.z += step;
        angles = {Mathf::Repeat360(angles.x), Mathf::Repeat360(angles.y), Mathf::Repeat360(angles.z)};
        transform().SetEulerAngles(angles);
        written = transform().localRotation;
    }
};

struct Ring {
    HeadlessHost host;
    GameObject* ringObject;
    RotateObject* ring;
    Ring(RotateObject::Axis axis, float speed) {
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
        GameObject* twin = r.host.engine().CreateObject("Twin", r.ringObject->parent());
        PlainSpin* plain = twin->AddComponent<PlainSpin>();
        plain->ring = r.ring;
        for (int frame = 0; frame < 300; ++frame) {
            if (frame == 100) r.ring->speed = -r.ring->speed;  // as a reverse card turns it
            if (frame == 200)
                for (GameObject* g : {r.ringObject, twin}) g->transform().SetLocalEulerAngles({5, 355, 90});
            r.host.RunFrame();
            ASSERT_TRUE(SameBits(twin->transform().localRotation, r.ringObject->transform().localRotation))
                << "axis " << static_cast<int>(axis) << ", frame " << frame;
        }
    }
}

TEST(RotateObject, AnUndrawnEngineKeepsTheAngleAndDrawnAgainSpinsAsIfDrawnThroughout) {
    Ring drawn(RotateObject::Axis::z, -20), undrawn(RotateObject::Axis::z, -20);
    undrawn.host.engine().SetDrawn(false);
    drawn.host.RunFrames(3);
    undrawn.host.RunFrames(3);
    const Quaternion held = undrawn.ringObject->transform().localRotation;
    for (int frame = 0; frame < 500; ++frame) {
        if (frame == 250) {
            drawn.ring->speed = 35;
            undrawn.ring->speed = 35;
        }
        drawn.host.RunFrame();
        undrawn.host.RunFrame();
    }
    EXPECT_TRUE(SameBits(undrawn.ringObject->transform().localRotation, held)) << "nothing is computed undrawn";
    EXPECT_FALSE(SameBits(drawn.ringObject->transform().localRotation, held));
    undrawn.host.DrawList();
    EXPECT_TRUE(undrawn.host.LogContains("may be stale"));
    undrawn.host.engine().SetDrawn(true);
    drawn.host.RunFrame();
    undrawn.host.RunFrame();
    EXPECT_TRUE(SameBits(undrawn.ringObject->transform().localRotation, drawn.ringObject->transform().localRotation));
}
