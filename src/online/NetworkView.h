#pragma once
#include <cstdint>
#include <vector>

#include "platform/ComponentOf.h"
#include "platform/Ref.h"
#include "platform/network/NetStream.h"

namespace vex {

// The network view of a streamed object: its view identifier and the components whose streaming
// callbacks it calls, in order, each streaming tick (writing on the owner, reading on the others).
// Scene views (1..999) are the same on every client and owned by the master client.
class NetworkView : public ComponentOf<NetworkView>, public net::StreamObserver {
public:
    std::int32_t viewID = 0;
    std::vector<Ref<Component>> observed;  // each a net::StreamObserver

    void Start() override;
    void OnDestroy() override;

    bool Observes(const Component* c) const;
    // This client owns the view (false outside a room).
    bool IsMine() const;

    void OnSerializeView(net::NetStream& stream) override;

private:
    bool registered_ = false;
};

}  // namespace vex
