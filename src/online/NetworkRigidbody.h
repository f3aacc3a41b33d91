#pragma once
#include "platform/ComponentOf.h"
#include "platform/Ref.h"
#include "platform/Rigidbody.h"
#include "platform/Vector3.h"
#include "platform/network/NetStream.h"

namespace vex {

// Streams the velocities of a physics body from the owner of its view; the copies take the
// received values every fixed step.
class NetworkRigidbody : public ComponentOf<NetworkRigidbody>, public net::StreamObserver {
public:
    bool m_SynchronizeVelocity = true;
    bool m_SynchronizeAngularVelocity = true;
    Ref<Rigidbody> m_Body;
    Vector3 velocityReceived;
    Vector3 angularVelocityReceived;
    float speedLerp1 = 1;

    void Awake() override;
    void FixedUpdate() override;
    // The copy's step: the body takes the received velocities.
    void ApplyReceived();
    void OnSerializeView(net::NetStream& stream) override;

private:
    bool refusedLogged_ = false;
};

}  // namespace vex
