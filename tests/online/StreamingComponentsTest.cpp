// The transform streaming components: the smoothing of a copy toward the streamed values, the
// record layouts, and the table's ring following the master client's in a match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cards/GameplayManager.h"
#include "effects/RotateObject.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/OnlineClient.h"
#include "hosts/headless/OnlineMatchRunner.h"
#include "online/MasterClientSyncTransform.h"
#include "online/NetworkRigidbody.h"
#include "online/NetworkSmoothing.h"
#include "online/NetworkView.h"
#include "online/OnlineSession.h"
#include "online/RemoteCalls.h"
#include "platform/GameObject.h"
#include "platform/Rigidbody.h"

namespace vex {
namespace {

struct Copy {
    HeadlessHost host;
    GameObject* object = nullptr;
    NetworkSmoothing* smoothing = nullptr;
    Copy() {
        object = host.engine().CreateObject("Moving");
        auto* view = object->AddComponent<NetworkView>();
        view->viewID = 3;
        smoothing = object->AddComponent<NetworkSmoothing>();
        view->observed.emplace_back(smoothing);
        smoothing->khoangCachTeleport = NetworkSmoothing::kTeleportDistance;
    }
    void Receive(net::NetValues values) {
        net::NetStream r = net::NetStream::Reader(std::move(values), 2);
        smoothing->OnSerializeView(r);
    }
};

// A copy that falls more than 8 units behind the received world position jumps to it at the
// next fixed step; 7 units behind it keeps moving its step at a time.
TEST(NetworkSmoothing, ACopyFarBehindJumpsAtTheNextFixedStep) {
    for (const float distance : {10.0f, 7.0f}) {
        SCOPED_TRACE(distance);
        Copy c;
        c.smoothing->typeSyncPosition = NetworkSmoothing::TypeSyncPosition::MoveTowards;  // 1 unit a step
        c.smoothing->isSyncRotation = false;
        c.Receive({distance, 0.0f, 0.0f});
        c.smoothing->Smooth(0.02f, 20, 100);
        EXPECT_FLOAT_EQ(c.object->transform().position().x, 1.0f);
        EXPECT_EQ(c.smoothing->isTeleport, distance > 8);
        c.smoothing->Smooth(0.02f, 20, 100);
        EXPECT_FLOAT_EQ(c.object->transform().position().x, distance > 8 ? distance : 2.0f);
    }
}

TEST(NetworkSmoothing, TheStepSizeFollowsTheIntervalTheSendRateAndTheFixedStep) {
    struct Case {
        float interval;
        int count, sendRate;
        float fixedStep, previous, want;
    };
    for (const Case c : {
             Case{0.1f, 0, 20, 0.02f, 0.5f, 1.0f / 6},  // 1 / (0.1 / 0.02 + (20 / 1000) / 0.02)
             Case{0.0f, 0, 20, 0.02f, 0.5f, 1.0f},      // nothing measured yet: take the value at once
             Case{0.1f, 6, 20, 0.02f, 0.5f, 0.5f},      // the counter eats the steps: keep the last size
             Case{0.001f, 0, 0, 0.02f, 0.5f, 1.0f},     // more than one step: capped at 1
         }) {
        EXPECT_FLOAT_EQ(NetworkSmoothing::StepSize(c.interval, c.count, c.sendRate, c.fixedStep, c.previous), c.want)
            << c.interval << " " << c.count;
    }
}

// With position streaming off the record holds the rotation only, both ways; a record that does
// not hold what the copy expects, or holds a value that is not a number, is refused whole.
TEST(NetworkSmoothing, TheRecordHoldsOnlyWhatIsStreamed) {
    Copy owner;
    owner.smoothing->isSyncPosition = false;
    owner.object->transform().SetPosition({5, 6, 7});
    owner.object->transform().SetRotation(Quaternion::Euler(0, 0, 30));
    net::NetStream w = net::NetStream::Writer();
    owner.smoothing->OnSerializeView(w);
    ASSERT_EQ(w.Values().size(), 4u);  // x, y, z, w of the rotation

    Copy copy;
    copy.smoothing->isSyncPosition = false;
    copy.object->transform().SetPosition({1, 1, 1});
    copy.Receive(w.Values());
    copy.smoothing->Smooth(0.02f, 20, 100);
    EXPECT_EQ(copy.object->transform().position(), (Vector3{1, 1, 1}));
    EXPECT_LT(Quaternion::Angle(copy.object->transform().rotation(), Quaternion::Euler(0, 0, 30)), 0.01f);

    const Quaternion before = copy.smoothing->realRot;
    copy.Receive({1.0f, 2.0f, 3.0f});  // one short
    copy.Receive({NAN, 0.0f, 0.0f, 1.0f});
    copy.Receive({0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(copy.smoothing->realRot, before);
    EXPECT_TRUE(copy.host.LogContains("refused"));
}

TEST(NetworkRigidbody, TheCopyTakesTheStreamedVelocitiesAsTheFlagsSay) {
    HeadlessHost host;
    auto make = [&](bool angular) {
        GameObject* o = host.engine().CreateObject("Body");
        o->AddComponent<Rigidbody>();
        auto* view = o->AddComponent<NetworkView>();
        auto* body = o->AddComponent<NetworkRigidbody>();
        view->observed.emplace_back(body);
        body->m_SynchronizeAngularVelocity = angular;
        return body;
    };
    NetworkRigidbody* owner = make(false);
    owner->m_Body->velocity = {1, 2, 3};
    owner->m_Body->angularVelocity = {9, 9, 9};
    net::NetStream w = net::NetStream::Writer();
    owner->OnSerializeView(w);
    ASSERT_EQ(w.Values().size(), 3u);
    NetworkRigidbody* copy = make(false);
    net::NetStream r = net::NetStream::Reader(w.Values(), 2);
    copy->OnSerializeView(r);
    copy->ApplyReceived();
    EXPECT_EQ(copy->m_Body->velocity, (Vector3{1, 2, 3}));
    EXPECT_EQ(copy->m_Body->angularVelocity, Vector3::zero());
}

// In a match the table's ring of every client turns as the master client's does: the copies stop
// their own spin and follow the streamed angle, although their scenes started later.
TEST(NetworkSmoothing, TheTablesRingFollowsTheMasterClientsInAMatch) {
    OnlineMatchRunner::Options o;
    o.seats = 2;
    o.seed = 9;
    o.joinGapSeconds = 1.7;  // the scenes start some 34 degrees of spin apart
    // Over two seconds of play, not at one frame: the angle between them at a given frame depends on
    // where that frame falls between records (2.5 to 6 degrees over seeds), not only on the following.
    constexpr int kFrames = 120;
    float worst = -1;
    int frames = 0;
    bool copySpinOff = true;
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (!run.started(1) || !run.client(0).InMatch() || !run.client(1).InMatch() || frames >= kFrames) return;
        if (run.client(1).history().states().size() < 3) return;
        GameplayManager* master = run.client(0).table();
        const Quaternion a = master->effectRotate->gameObject()->transform().rotation();
        GameplayManager* other = run.client(1).table();
        const Quaternion b = other->effectRotate->gameObject()->transform().rotation();
        copySpinOff = copySpinOff && !other->effectRotate->enabled() && master->effectRotate->enabled();
        worst = std::max(worst, Quaternion::Angle(a, b));
        ++frames;
    };
    o.stuckAfterGameSeconds = 60;
    OnlineMatchRunner runner(o);
    runner.Run();
    ASSERT_EQ(frames, kFrames);
    EXPECT_TRUE(copySpinOff);
    // The lag the streaming allows at 20 degrees a second: a record interval (0.1 s), a send interval
    // (0.05 s), the smoothing's own interval (0.1 s) and the runner's longest hold of a message on
    // both hops (2 x 4 frames): 0.38 s, 7.7 degrees. A copy that stopped following would drift far past.
    EXPECT_LT(worst, 7.7f);
}

// "SyncPosition" places the object on every client when the master client sends it; one from
// another player is ignored, and so is one that names another view.
TEST(MasterClientSyncTransform, OnlyTheMasterClientPlacesTheObject) {
    OnlineMatchRunner::Options o;
    o.seats = 2;
    o.seed = 9;
    o.stuckAfterGameSeconds = 40;
    int step = 0;
    Vector3 masterRing, otherRing;
    auto ring = [](OnlineClient& c) { return c.table()->effectRotate->gameObject(); };
    auto send = [](OnlineClient& c, std::int32_t view, float x) {
        c.table();  // the client's engine
        OnlineSession::Instance->client()->Rpc(RemoteCalls::kRingView, MasterClientSyncTransform::kSyncPosition,
                                               net::RpcTarget::AllBuffered, {view, x, 0.0f, 0.0f});
    };
    o.afterFrame = [&](OnlineMatchRunner& run) {
        if (!run.started(1) || !run.client(0).InMatch() || !run.client(1).InMatch()) return;
        if (step == 0) {
            send(run.client(1), RemoteCalls::kRingView, 300.0f);      // not the master client
            send(run.client(0), RemoteCalls::kRingView + 1, 200.0f);  // another view
            send(run.client(0), RemoteCalls::kRingView, 100.0f);
            step = 1;
        } else if (step < 120 && ++step == 120) {
            masterRing = ring(run.client(0))->transform().position();
            otherRing = ring(run.client(1))->transform().position();
        }
    };
    OnlineMatchRunner runner(o);
    runner.Run();
    ASSERT_EQ(step, 120);
    EXPECT_FLOAT_EQ(masterRing.x, 100.0f);
    EXPECT_FLOAT_EQ(otherRing.x, 100.0f);
    EXPECT_TRUE(runner.client(0).host().LogContains("\"SyncPosition\" from player 2, not the master client; ignored"));
}

}  // namespace
}  // namespace vex
