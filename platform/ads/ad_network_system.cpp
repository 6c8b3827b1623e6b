#include "platform/ads/ad_network_system.h"

#include "platform/ads/ad_network.h"

namespace platform {

void AdNetworkSystem::OnFrameBegin(float realDelta) {
    frameDelta_ = realDelta;
}

void AdNetworkSystem::OnAfterRoutines() {
    // Real time, not game time: a paused race must not freeze the advert on screen.
    AdNetwork::Instance().Tick(frameDelta_);
    frameDelta_ = 0;
}

}  // namespace platform
