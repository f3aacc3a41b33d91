#pragma once
#include "platform/ComponentOf.h"
#include "platform/Quaternion.h"
#include "platform/Ref.h"
#include "platform/Transform.h"
#include "platform/Vector3.h"
#include "platform/network/NetStream.h"
#include "platform/network/NetworkClient.h"

namespace vex {

// Streams position, rotation and scale from the owner of the object's view and moves the copies on
// the other clients smoothly toward the values received, at a speed taken from the measured time
// between updates, the ping and the send rate; a copy too far off jumps.
class NetworkSmoothing : public ComponentOf<NetworkSmoothing>, public net::StreamObserver {
public:
    enum class TypeSyncPosition { Lerp = 0, MoveTowards = 1 };
    enum class TypeSyncRotation { Lerp = 0, RotateTowards = 1 };

    Vector3 realPos;
    Quaternion realRot = Quaternion::identity();
    Vector3 realScale;
    Vector3 lastPos;
    Quaternion lastRot = Quaternion::identity();
    Vector3 lastScale;
    Vector3 deltaPos;
    TypeSyncPosition typeSyncPosition = TypeSyncPosition::Lerp;
    TypeSyncRotation typeSyncRotation = TypeSyncRotation::Lerp;
    bool isSyncPosition = true;
    bool isSyncRotation = true;
    bool isSynceScale = false;
    bool isLocalPosition = false;
    bool isSyncPlayer = false;
    float speedLerpPosition = 0, speedLerpRotation = 0, speedLerpScale = 0;
    float timeLerpPos = 0, timeLerpRot = 0, timeLerpScale = 0;
    float timeLerpPos2 = 0, timeLerpRot2 = 0, timeLerpScale2 = 0;
    bool isTeleport = false;
    float khoangCachTeleport = 1;
    Transform* myTransform = nullptr;
    bool onceTimeCount = false;
    float t = 0, z = 0;
    int countSyncPosition = 0, countSyncRotation = 0, countSyncScale = 0;
    float max = 0;
    // What moves the object on the owner (a spin, say): the copies switch it off while they follow
    // the stream, and switch it on again should this client come to own the view.
    Ref<Component> localDriver;

    static constexpr float kTeleportDistance = 8;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

    // One smoothing step of a copy, with the step length, the send rate and the ping handed in.
    void Smooth(float fixedStep, int sendRate, int pingMs);
    // The step size from an interval and a counter; `previous` is kept when the formula gives none.
    static float StepSize(float interval, int count, int sendRate, float fixedStep, float previous);
    // Writes or reads this component's part of the record (streaming callback).
    void OnSerializeView(net::NetStream& stream) override;

private:
    Vector3 CurrentPosition() const;
    void SetCurrentPosition(Vector3 p);
    void TurnToward(float step, TypeSyncRotation type);
    bool refusedLogged_ = false;
    // The highest rates: the host's settings of the service (10 ticks and 20 sends a second).
    net::ClientSettings ceiling_;
};

}  // namespace vex
