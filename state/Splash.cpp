/*
 * Runs the start-up of one menu set. Creation marks front end A as running, tunes rendering and
 * fills in settings that were never stored; start then launches a routine that waits, picks a
 * scene by what the content holds, and asks the engine to load it.
 */
#include "state/Splash.h"

#include <filesystem>

#include "platform/content/content.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "state/FrontEnd.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "state/StoredKeys.h"

using platform::Application;
namespace Keys = VelmorGameSet::Keys;

void Splash::OnCreate() {
    VelmorGameSet::RunningFrontEnd::Set(VelmorGameSet::FrontEnd::A);
    PerformanceSetup();
    // Unlike the first-run writes below, this replaces a stored value: each start in the editor
    // puts the earnings back to 100.
    if (Application::isEditor()) platform::SettingsStore::Current().SetInt(Keys::TotalEarning, 100);
    VelmorGameSet::FirstRunFloat(Keys::SetSound, 0.5f);
    VelmorGameSet::FirstRunFloat(Keys::SetMusic, 0.75f);
    VelmorGameSet::FirstRunInt(Keys::QualityValue, 1);
    VelmorGameSet::FirstRunInt(Keys::SelectedCar, 0);
}

void Splash::OnStart() {
    StartRoutine(SwitchScene());
}

void Splash::PerformanceSetup() {
    // Exactly 1100 MB still takes the low profile; 1101 is the first value to return early.
    if (Application::systemMemorySize() > kLowProfileMaxMemoryMb) {
        Application::SetQualityLevel(1);
        return;
    }
    Application::fog().enabled = false;
    Application::SetQualityLevel(0);
    Application::SetResolution(800, 480, true);
}

std::string Splash::NextSceneName() {
    const std::string wanted = "MainMenu";
    platform::Engine* engine = platform::Engine::current();
    auto* content = engine ? engine->FindSystem<platform::ContentSystem>() : nullptr;
    // Without a content folder the engine's own scene source decides when the load runs.
    if (!content) return wanted;
    // With an error code, exists() reports failure as false instead of throwing, so an unreadable
    // path also leads to "Menu".
    std::error_code ec;
    if (std::filesystem::exists(content->SceneFile(wanted), ec)) return wanted;
    platform::Log("Splash: the content has no scene \"" + wanted + "\"; opening \"Menu\" instead");
    return "Menu";
}

platform::Routine Splash::SwitchScene() {
    co_await platform::WaitRealtime(2.0);
    if (platform::Engine* engine = platform::Engine::current()) engine->LoadSceneAsync(NextSceneName());
}
