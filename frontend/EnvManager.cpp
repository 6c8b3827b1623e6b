#include "frontend/EnvManager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

namespace VelmorGameSet {

void EnvManager::OnCreate() {
    if (platform::Node* landscape = node()->GetChild(0))
        landscape->SetActive(true);
    else
        platform::LogWarning("EnvManager: '" + node()->name() + "' has no child to show as the landscape");

    platform::Engine* engine = platform::Engine::current();
    if (!engine) {
        platform::LogError("EnvManager: no engine to load the race scene with");
        return;
    }
    // Brought in by a race that was loaded straight: that race is the one to run.
    if (engine->FindScene(kRaceScene)) return;
    // Added, not replacing: the landscape stays loaded underneath for the whole race.
    engine->LoadSceneAsync(kRaceScene, platform::LoadMode::Additive);
}

}  // namespace VelmorGameSet
