// Hooks the process-wide AdNetwork into the engine's frame: each frame ticks it with the
// frame's unscaled time, so adverts keep running while the game is paused (time scale 0).
// Advert events reach behaviours after the frame's OnUpdate and routines, before OnLateUpdate.
//
//   AdNetworkSystem::Install(engine);  // once, where the engine is set up
#pragma once

#include "platform/core/engine.h"

namespace platform {

class AdNetworkSystem : public EngineSystem {
public:
    static AdNetworkSystem& Install(Engine& engine) { return engine.System<AdNetworkSystem>(); }

    void OnFrameBegin(float realDelta) override;
    void OnAfterRoutines() override;

private:
    float frameDelta_ = 0;
};

}  // namespace platform
