#include "app/headless.h"

#include <cstdio>

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/ui/ui_system.h"

namespace velmor {

using namespace platform;

ScenarioRunner::Hooks HeadlessHooks() {
    ScenarioRunner::Hooks h{};
    h.touchDown = [](Node* n, std::string& error) {
        UiSystem* ui = UiSystem::Ensure();
        return ui && ui->TouchDownOn(n, error);
    };
    h.touchUp = [](Node* n, std::string& error) {
        UiSystem* ui = UiSystem::Ensure();
        return ui && ui->TouchUpOn(n, error);
    };
    h.readText = &UiSystem::ReadText;
    return h;
}

int RunScenarioFile(Engine& engine, const AppOptions& options) {
    ScenarioRunner runner(engine, HeadlessHooks());
    ScenarioRunner::Result r = runner.RunFile(options.script);
    std::fprintf(stdout, "%s\n", r.Describe(options.script).c_str());
    return r.ok ? 0 : 1;
}

int RunHeadless(Engine& engine, const AppOptions& options) {
    const int frames = options.frames > 0 ? options.frames : 600;
    for (int i = 0; i < frames && !Application::quitRequested(); ++i) engine.Frame(ScenarioRunner::kFrame);
    engine.NotifyQuit();
    std::fprintf(stdout, "headless: %d frames, %.2f s of game time, scene \"%s\"\n",
                 static_cast<int>(engine.frameCount()), engine.time(), engine.activeSceneName().c_str());
    return Application::exitCode();
}

}  // namespace velmor
