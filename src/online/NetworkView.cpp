/*
 * Links the observed components to the client's stream for as long as the view lives. They share
 * one record and read it in turn, so the observed list needs the same order on each client.
 */
#include "online/NetworkView.h"

#include "online/OnlineSession.h"

namespace vex {

void NetworkView::Start() {
    if (net::NetworkClient* client = OnlineSession::CurrentClient(); client && viewID > 0) {
        client->AddStreamView(viewID, this);
        registered_ = true;
    }
}

void NetworkView::OnDestroy() {
    if (net::NetworkClient* client = OnlineSession::CurrentClient(); client && registered_)
        client->RemoveStreamView(viewID);
    registered_ = false;
}

bool NetworkView::Observes(const Component* c) const {
    for (const Ref<Component>& o : observed)
        if (o.get() == c) return true;
    return false;
}

bool NetworkView::IsMine() const {
    net::NetworkClient* client = OnlineSession::CurrentClient();
    return client && client->IsMine(viewID);
}

void NetworkView::OnSerializeView(net::NetStream& stream) {
    for (const Ref<Component>& o : observed) {
        Component* c = o.get();
        // A disabled component takes no part, so disabling one on a single side shifts the values
        // read by those after it.
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* observer = dynamic_cast<net::StreamObserver*>(c)) observer->OnSerializeView(stream);
    }
}

}  // namespace vex
