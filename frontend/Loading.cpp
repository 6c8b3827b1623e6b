/*
 * Carries a scene change from SwitchScene into a routine that shows the panel, waits and then asks
 * the engine to load. TakePanel looks the panel up on first need, so a switch asked for before
 * OnStart still finds it.
 */
#include "frontend/Loading.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace VelmorGameSet {

platform::Ref<Loading> Loading::Instance;

void Loading::OnCreate() {
    Instance = this;
}

void Loading::OnStart() {
    TakePanel();
}

platform::Node* Loading::TakePanel() {
    if (!loadingPanel) loadingPanel = node()->GetChild(0);
    if (!loadingPanel)
        platform::LogWarning("Loading: '" + node()->name() + "' has no child to show as the panel");
    return loadingPanel.get();
}

void Loading::SwitchScene(std::string sceneName) {
    if (sceneName.empty()) {
        platform::LogWarning("Loading: no scene name to switch to");
        return;
    }
    // A switch from the pause panel must not carry the pause into the next scene.
    platform::Time::SetTimeScale(1.0f);
    // The routine takes the name by value because it goes on running after this call has returned.
    StartRoutine(SwitchRoutine(std::move(sceneName)));
}

platform::Routine Loading::SwitchRoutine(std::string sceneName) {
    if (platform::Node* panel = TakePanel()) panel->SetActive(true);
    co_await platform::WaitRealtime(0.5);
    if (platform::Engine* engine = platform::Engine::current()) engine->LoadSceneAsync(sceneName);
}

}  // namespace VelmorGameSet
