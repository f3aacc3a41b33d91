/*
 * Copies a body's linear and angular velocity from the client that owns its view to the others.
 * OnSerializeView writes the values on the owner and stores them on a copy; FixedUpdate then
 * applies the stored values on the copies only. Both sides must use the same two synchronize
 * flags, because the record carries bare numbers with no labels.
 */
#include "online/NetworkRigidbody.h"

#include <cmath>
#include <string>

#include "online/NetworkView.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Mathf.h"

namespace vex {

namespace {

// Takes three numbers in x, y, z order; an integer is accepted and converted, so 3 becomes 3.0. A
// missing, non-numeric or non-finite value fails the read, and out is written only when all three
// are good.
bool ReadVector(net::NetStream& s, Vector3& out) {
    float v[3];
    for (float& f : v) {
        const net::NetValue* value = s.ReceiveNext();
        if (!value) return false;
        if (const auto* x = std::get_if<float>(value))
            f = *x;
        else if (const auto* k = std::get_if<std::int32_t>(value))
            f = static_cast<float>(*k);
        else
            return false;
        if (!std::isfinite(f)) return false;
    }
    out = Vector3{v[0], v[1], v[2]};
    return true;
}

void Write(net::NetStream& s, Vector3 v) {
    s.SendNext(v.x);
    s.SendNext(v.y);
    s.SendNext(v.z);
}

}  // namespace

// A body assigned beforehand is kept. The missing-observer case is only logged; the component goes
// on running.
void NetworkRigidbody::Awake() {
    if (!m_Body) m_Body = gameObject()->GetComponent<Rigidbody>();
    NetworkView* view = gameObject()->GetComponent<NetworkView>();
    if (!view || !view->Observes(this))
        LogWarning("NetworkRigidbody on \"" + gameObject()->name() +
                   "\": its network view does not observe it, so its streaming callback will not be used");
}

void NetworkRigidbody::FixedUpdate() {
    NetworkView* view = gameObject()->GetComponent<NetworkView>();
    // The owner is left out so that its own simulation is not overwritten by received values.
    if (view && !view->IsMine()) ApplyReceived();
}

void NetworkRigidbody::ApplyReceived() {
    if (!m_Body) return;
    // With the factor at 1, Lerp returns the received velocity in full, with no smoothing.
    speedLerp1 = 1;
    const float f = Mathf::Clamp01(speedLerp1);
    m_Body->velocity = Vector3::Lerp(m_Body->velocity, velocityReceived, f);
    m_Body->angularVelocity = Vector3::Lerp(m_Body->angularVelocity, angularVelocityReceived, f);
}

void NetworkRigidbody::OnSerializeView(net::NetStream& stream) {
    if (stream.IsWriting()) {
        // Without a body zeros are written, so the record keeps the length the reader expects.
        const Vector3 v = m_Body ? m_Body->velocity : Vector3::zero();
        const Vector3 w = m_Body ? m_Body->angularVelocity : Vector3::zero();
        if (m_SynchronizeVelocity) Write(stream, v);
        if (m_SynchronizeAngularVelocity) Write(stream, w);
        return;
    }
    // Reads into local copies so that a good velocity followed by a broken angular velocity
    // changes neither stored value.
    Vector3 v = velocityReceived, w = angularVelocityReceived;
    const bool ok =
        (!m_SynchronizeVelocity || ReadVector(stream, v)) && (!m_SynchronizeAngularVelocity || ReadVector(stream, w));
    if (!ok) {
        // Records arrive continually, so only the first refusal is logged.
        if (!refusedLogged_)
            LogWarning("NetworkRigidbody on \"" + gameObject()->name() + "\": player " +
                       std::to_string(stream.Sender()) +
                       " streamed a record that is not the expected velocities; refused");
        refusedLogged_ = true;
        return;
    }
    velocityReceived = v;
    angularVelocityReceived = w;
}

}  // namespace vex
