/*
 * A routine started at creation waits out kLifetimeSeconds, then destroys the node.
 */
#include "state/PreLoadData.h"

#include "platform/core/engine.h"

void PreLoadData::OnCreate() {
    StartRoutine(DestroyIt());
}

platform::Routine PreLoadData::DestroyIt() {
    co_await platform::WaitRealtime(kLifetimeSeconds);
    platform::Engine::Destroy(node());
}
