/*
 * Streams one object's pose between clients: the owner writes it into the view's record, and a
 * copy reads it into realPos, realRot and realScale and closes in on them over the following fixed
 * steps. Start has to run before the first step, since it seeds those targets from the object's
 * own pose. FixedUpdate sets the client's rates and decides who drives the object; just on a copy
 * does it call Smooth. Smooth moves first and then checks whether the targets changed, so an
 * arrival shapes the speed from the next step on.
 */
#include "online/NetworkSmoothing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "online/NetworkService.h"
#include "online/NetworkView.h"
#include "online/OnlineSession.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Mathf.h"

namespace vex {

namespace {

// Stops at the first value that is absent, neither a float nor a 32-bit integer, or not finite.
// Entries before it are already written by then, so the caller must not use out after false. A NaN
// let through would stick in the transform, since later steps blend from the current value.
bool ReadFloats(net::NetStream& s, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        const net::NetValue* v = s.ReceiveNext();
        if (!v) return false;
        if (const auto* f = std::get_if<float>(v))
            out[i] = *f;
        else if (const auto* k = std::get_if<std::int32_t>(v))
            out[i] = static_cast<float>(*k);
        else
            return false;
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

}  // namespace

void NetworkSmoothing::Awake() {
    myTransform = &gameObject()->transform();
    if (NetworkService* service = NetworkService::Find(engine())) {
        // Without a service the defaults of ClientSettings stay as the ceilings.
        ceiling_.sendRate = service->settings.sendRate;
        ceiling_.serializationRate = service->settings.serializationRate;
    }
    // The view calls just the components in its observed list, so one missing from it neither
    // sends nor receives.
    NetworkView* view = gameObject()->GetComponent<NetworkView>();
    if (!view || !view->Observes(this))
        LogWarning("NetworkSmoothing on \"" + gameObject()->name() +
                   "\": its network view does not observe it, so its streaming callback will not be used");
}

void NetworkSmoothing::Start() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (client) {
        client->SetSendRate(ceiling_.sendRate);
        client->SetSerializationRate(ceiling_.serializationRate);
    }
    // Replaces whatever distance the field held before Start.
    khoangCachTeleport = kTeleportDistance;
    // Target and last-seen value start out equal, so the first Smooth sees no update and a copy
    // stays in place until a record arrives, instead of drifting to the origin.
    realPos = CurrentPosition();
    realRot = myTransform->rotation();
    if (isSynceScale) realScale = myTransform->localScale;
    lastPos = realPos;
    lastRot = realRot;
    lastScale = realScale;
    // The room is joined after the scene starts, so only a match without a room service stops it.
    if (!client) SetEnabled(false);
}

void NetworkSmoothing::FixedUpdate() {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    if (!client || !client->IsConnected()) return;
    // The rates follow the ping, within the host's settings: a ping of 0 on a fast link would
    // otherwise stop the streaming, and a small one would flood the room service.
    const int ping = client->Ping();
    // With ceilings of 10 and 20, a ping of 200 ms gives 1000 / 200 = 5 ticks and 10 sends a
    // second; a ping of 50 ms gives 20, held to 10 ticks and 20 sends.
    const int rate = ping > 0 ? std::min(1000 / ping, ceiling_.serializationRate) : ceiling_.serializationRate;
    client->SetSerializationRate(rate);
    client->SetSendRate(std::min(2 * rate, ceiling_.sendRate));
    NetworkView* view = gameObject()->GetComponent<NetworkView>();
    // Outside a room the object counts as ours, so its driver runs; in a room that takes a view
    // this client owns. It is asked anew each step, so a change of owner switches the driver at
    // the next one.
    const bool mine = !client->InRoom() || (view && view->IsMine());
    if (Component* driver = localDriver.get(); driver && driver->enabled() != mine) driver->SetEnabled(mine);
    if (mine) return;
    Smooth(engine().clock().fixedDeltaTime(), client->SendRate(), ping);
}

// The sent position is in this space too, so isLocalPosition has to match on the owner and the
// copies; otherwise a parent-relative position would be taken as a world one.
Vector3 NetworkSmoothing::CurrentPosition() const {
    return isLocalPosition ? myTransform->localPosition : myTransform->position();
}

void NetworkSmoothing::SetCurrentPosition(Vector3 p) {
    if (isLocalPosition)
        myTransform->localPosition = p;
    else
        myTransform->SetPosition(p);
}

// Spreads the way over the fixed steps expected until the next update: interval / fixedStep, plus
// a share from the send rate, less those counted. With interval 0.1, fixedStep 0.02, sendRate 20
// and count 0 that is 5 + 1 = 6, so the step is 1/6. The result is at most 1, which as a Lerp
// fraction lands on the target.
float NetworkSmoothing::StepSize(float interval, int count, int sendRate, float fixedStep, float previous) {
    // No interval has been measured yet, or a ping of 0 capped it to 0: take the full step.
    if (interval == 0) return 1;
    const float tt = interval / fixedStep + (static_cast<float>(sendRate) / 1000.0f) / fixedStep;
    if (tt <= 0) return 1;
    float step = previous;
    const float d = tt - static_cast<float>(count);
    if (d > 0) step = 1 / d;
    return step >= 1 ? 1 : step;
}

// The step is in degrees for RotateTowards, but a fraction of the remaining turn for Lerp.
void NetworkSmoothing::TurnToward(float step, TypeSyncRotation type) {
    const Quaternion now = myTransform->rotation();
    if (type == TypeSyncRotation::RotateTowards) {
        // A quaternion and its negation are the same rotation, so the sign of the dot is dropped.
        // Rounding can push it above 1, where acos is undefined, hence the Min.
        const float dot = std::fabs(Quaternion::Dot(now, realRot));
        const float angle = 2 * std::acos(Mathf::Min(dot, 1.0f)) * Mathf::Rad2Deg;
        // Within about 0.16 degrees the target is taken outright, which also keeps the division by
        // angle away from zero. Otherwise a step of 0.5 at 90 degrees gives a Slerp fraction of
        // 0.5 / 90, about 0.006.
        if (dot > 0.999999f || angle == 0)
            myTransform->SetRotation(realRot);
        else
            myTransform->SetRotation(Quaternion::Slerp(now, realRot, Mathf::Min(1.0f, step / angle)));
    } else {
        myTransform->SetRotation(Quaternion::Lerp(now, realRot, step));
    }
}

void NetworkSmoothing::Smooth(float fixedStep, int sendRate, int pingMs) {
    // The flag comes from the end of an earlier step, so a jump lands one fixed step after it was
    // asked for.
    if (isTeleport) {
        if (!isLocalPosition) myTransform->SetPosition(realPos);
        isTeleport = false;
    }
    t = timeLerpPos2 / fixedStep + (static_cast<float>(sendRate) / 1000.0f) / fixedStep;
    z = (static_cast<float>(sendRate) / 1000.0f) / fixedStep;
    if (isSyncPosition) {
        speedLerpPosition = StepSize(timeLerpPos2, countSyncPosition, sendRate, fixedStep, speedLerpPosition);
        if (typeSyncPosition == TypeSyncPosition::MoveTowards)
            SetCurrentPosition(Vector3::MoveTowards(CurrentPosition(), realPos, speedLerpPosition));
        else
            SetCurrentPosition(Vector3::Lerp(CurrentPosition(), realPos, speedLerpPosition));
        if (isSyncPlayer) TurnToward(speedLerpPosition, typeSyncRotation);
    }
    if (isSyncRotation) {
        speedLerpRotation = StepSize(timeLerpRot2, countSyncRotation, sendRate, fixedStep, speedLerpRotation);
        TurnToward(speedLerpRotation, typeSyncRotation);
    }
    if (isSynceScale) {
        speedLerpScale = StepSize(timeLerpScale2, countSyncScale, sendRate, fixedStep, speedLerpScale);
        myTransform->localScale = Vector3::Lerp(myTransform->localScale, realScale, speedLerpScale);
    }
    const float ping = static_cast<float>(pingMs) / 1000.0f;
    if (isSyncPosition) {
        // A squared length: less than 1e-5 units apart counts as no update. Quiet steps add up to
        // the time between updates, so five of 0.02 give 0.1.
        if ((lastPos - realPos).sqrMagnitude() < 1e-10f) {
            timeLerpPos += fixedStep;
            onceTimeCount = true;
            countSyncPosition = 0;
        } else {
            // Measured after this step's move, so a gap which that move has closed causes no jump.
            if (!isLocalPosition && Vector3::Distance(myTransform->position(), realPos) > khoangCachTeleport)
                isTeleport = true;
            // Zero means updates came on consecutive steps with no time counted between them; the
            // former interval is kept.
            if (timeLerpPos != 0) timeLerpPos2 = timeLerpPos;
            deltaPos = realPos - lastPos;
            max = ping;
            // After a pause of 2 s with a ping of 60 ms the interval becomes 0.06, not 2, so the
            // copy does not crawl toward the new target.
            if (timeLerpPos2 > max) timeLerpPos2 = max;
            timeLerpPos = 0;
            onceTimeCount = false;
            lastPos = realPos;
        }
    }
    if (isSyncRotation) {
        // The sign matters here: the same rotation received with all four parts negated has a
        // negative dot and counts as an update.
        if (Quaternion::Dot(lastRot, realRot) > 0.999999f) {
            timeLerpRot += fixedStep;
            countSyncRotation = 0;
        } else {
            if (timeLerpRot != 0) timeLerpRot2 = timeLerpRot;
            if (timeLerpRot2 > ping) timeLerpRot2 = ping;
            timeLerpRot = 0;
            lastRot = realRot;
        }
    }
    if (isSynceScale) {
        if ((lastScale - realScale).sqrMagnitude() < 1e-10f) {
            timeLerpScale += fixedStep;
            countSyncScale = 0;
        } else {
            if (timeLerpScale != 0) timeLerpScale2 = timeLerpScale;
            if (timeLerpScale2 > ping) timeLerpScale2 = ping;
            timeLerpScale = 0;
            lastScale = realScale;
        }
    }
}

// The values carry no labels, so both halves must keep the same order and the clients the same
// flags. A copy with rotation off and scale on would read the owner's rotation as its scale.
void NetworkSmoothing::OnSerializeView(net::NetStream& stream) {
    if (stream.IsWriting()) {
        if (isSyncPosition) {
            const Vector3 p = CurrentPosition();
            stream.SendNext(p.x);
            stream.SendNext(p.y);
            stream.SendNext(p.z);
        }
        if (isSyncRotation) {
            const Quaternion q = myTransform->rotation();
            stream.SendNext(q.x);
            stream.SendNext(q.y);
            stream.SendNext(q.z);
            stream.SendNext(q.w);
        }
        if (isSynceScale) {
            const Vector3 s = myTransform->localScale;
            stream.SendNext(s.x);
            stream.SendNext(s.y);
            stream.SendNext(s.z);
        }
        return;
    }
    // A record that does not hold the values this copy expects, or holds one that is not a finite
    // number, is refused whole: the copy keeps what it had.
    float p[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {0, 0, 0};
    // Reading stops at the first part that fails. A part switched off reads nothing and keeps its
    // default, so without rotation q stays the identity and norm is 1.
    const bool ok = (!isSyncPosition || ReadFloats(stream, p, 3)) && (!isSyncRotation || ReadFloats(stream, q, 4)) &&
                    (!isSynceScale || ReadFloats(stream, s, 3));
    const Quaternion rot = Quaternion{q[0], q[1], q[2], q[3]};
    const float norm = std::sqrt(Quaternion::Dot(rot, rot));
    // Four zeros are finite and pass ReadFloats, but have no length for normalized() to divide by.
    if (!ok || (isSyncRotation && norm < 1e-6f)) {
        if (!refusedLogged_)
            LogWarning("NetworkSmoothing on \"" + gameObject()->name() + "\": player " +
                       std::to_string(stream.Sender()) +
                       " streamed a record that is not the expected position, rotation and scale; refused");
        refusedLogged_ = true;
        return;
    }
    if (isSyncPosition) realPos = Vector3{p[0], p[1], p[2]};
    if (isSyncRotation) realRot = rot.normalized();
    if (isSynceScale) realScale = Vector3{s[0], s[1], s[2]};
}

}  // namespace vex
