/*
 * Marks front end B as running and, after a delay, requests the menu from the overlay, or from the
 * engine when there is no overlay.
 */
#include "state/SplashB.h"

#include "frontend/MyLoading.h"
#include "platform/core/engine.h"
#include "state/FrontEnd.h"

namespace VelmorPkg {

void Splash::OnCreate() {
    VelmorGameSet::RunningFrontEnd::Set(VelmorGameSet::FrontEnd::B);
    Invoke([this] { MoveToMenu(); }, kDelaySeconds, "MoveToMenu");
}

void Splash::MoveToMenu() {
    if (VelmorGameSet::MyLoading::Instance) {
        VelmorGameSet::MyLoading::Instance->ShowLoading("Menu");
        // Leaving here keeps the scene from being requested twice.
        return;
    }
    if (platform::Engine* engine = platform::Engine::current()) engine->LoadSceneAsync("Menu");
}

}  // namespace VelmorPkg
