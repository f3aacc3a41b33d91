/*
 * Keeps one service object per engine that survives scene changes: Install reuses the one Find
 * returns or creates it, and in both cases replaces the transport factory with the one given.
 */
#include "online/NetworkService.h"

#include <utility>

#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace vex {

NetworkService* NetworkService::Install(Engine& engine, TransportFactory factory) {
    engine.MakeCurrent();
    NetworkService* service = Find(engine);
    if (!service) {
        GameObject* holder = engine.CreateObject("NetworkService");
        engine.DontDestroyOnLoad(holder);
        service = holder->AddComponent<NetworkService>();
    }
    service->makeTransport = std::move(factory);
    return service;
}

NetworkService* NetworkService::Find(Engine& engine) { return engine.FindObjectOfType<NetworkService>(true); }

}  // namespace vex
