#include "frontend/SceneLoad.h"

#include <memory>

#include "frontend/MyLoading.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace VelmorGameSet {

namespace {
constexpr int kLoadLookFrames = 3;  // frames to wait for the loading overlay's load
}  // namespace

platform::Routine LoadWhenItBuilds(std::string sceneName, std::string who, std::function<void()> onBuilds) {
    if (sceneName.empty()) {
        platform::LogWarning(who + ": no scene to load; the game stays as it was");
        co_return;
    }
    std::shared_ptr<platform::AsyncLoad> load;
    std::shared_ptr<platform::AsyncLoad> earlier;
    if (MyLoading* loading = MyLoading::Instance.get()) {
        earlier = loading->currentLoad();
        loading->ShowLoading(sceneName);
    } else if (platform::Engine* engine = platform::Engine::current()) {
        load = engine->LoadSceneAsync(sceneName);
        // Held until it is known to build, so that `onBuilds` runs only for a load that goes
        // through.
        load->allowActivation = false;
    }
    // The loading overlay starts its load a frame later; the one it followed before (a restart's
    // own scene, long built) is not it. It lets the scene take over at the same point (0.9).
    for (int frames = 0; !load && frames < kLoadLookFrames; ++frames) {
        co_await platform::NextFrame();
        if (MyLoading* loading = MyLoading::Instance.get())
            if (const auto& current = loading->currentLoad();
                current && current != earlier && current->sceneName == sceneName)
                load = current;
    }
    if (!load) {
        platform::LogWarning(who + ": no load of '" + sceneName + "' to follow; the game stays as it was");
        co_return;
    }
    while (!load->failed && load->progress < 0.9f) co_await platform::NextFrame();
    if (load->failed) {
        platform::LogWarning(who + ": '" + sceneName + "' did not load; the game stays as it was");
        co_return;
    }
    if (onBuilds) onBuilds();
    load->allowActivation = true;
}

}  // namespace VelmorGameSet
