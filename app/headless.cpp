/*
 * Runs the game from the command line, either by playing a scenario script or by stepping a fixed
 * number of frames. A script reaches the game through a set of hooks that pass touches and text
 * queries on to the UI system. A screenshot hook joins them only when a renderer could be made.
 * Both runners report on standard output and return the process exit status.
 */
#include "app/headless.h"

#include <cstdio>

#include "app/overlay.h"
#include "app/window_app.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/input/input_feed.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_system.h"

namespace velmor {

using namespace platform;

ScenarioRunner::Hooks HeadlessHooks() {
    ScenarioRunner::Hooks h{};
    h.touchDown = [](Node* n, std::string& error) {
        UiSystem* ui = UiSystem::Ensure();
        return ui && ui->TouchDownOn(n, error);
    };
    // A null node (the element went away, or a drag ends) lifts the finger where it is.
    h.touchUp = [](Node* n, std::string& error) {
        UiSystem* ui = UiSystem::Ensure();
        return ui && ui->TouchUpOn(n, error);
    };
    h.touchMove = [](Vec2 offset, std::string& error) {
        UiSystem* ui = UiSystem::Ensure();
        return ui && ui->TouchMoveBy(offset, error);
    };
    // False when there is no UI system yet or no field has the focus, so a script can ask at any
    // moment.
    h.hasTextFocus = [](Node* n) {
        UiSystem* ui = UiSystem::Current();
        InputField* f = ui ? ui->focusedField() : nullptr;
        return f && f->node() == n;
    };
    h.readText = &UiSystem::ReadText;
    return h;
}

int RunScenarioFile(Engine& engine, const AppOptions& options) {
    ScenarioRunner::Hooks hooks = HeadlessHooks();
    // With a display (and no --headless) scripts can take screenshots: the frames are drawn into
    // a hidden window.
    std::unique_ptr<Renderer> renderer;
    // The renderer stays null with --headless or without a display; the script still runs, just
    // with no screenshot hook.
    if (!options.headless && DisplayAvailable()) {
        RendererOptions ro;
        ro.window.hidden = true;
        renderer = Renderer::Create(ro);
    }
    if (renderer) {
        RenderSystem* rs = RenderSystem::Ensure();
        rs->Attach(renderer.get());
        Renderer* r = renderer.get();
        rs->SetOverlay([r](Frame& f) {
            DrawUi(*r, f);
            DrawAdOverlay(f);
        });
        engine.SetRendering(true);
        Application::SetResolution(r->width(), r->height(), false);
        // Set before the runner is built, because the runner is handed the hooks at construction.
        hooks.screenshot = [r, rs](const std::string& file, std::string& error) {
            rs->Present(false);
            if (r->SaveScreenshot(file, 1)) return true;
            error = "could not write the screenshot " + file;
            return false;
        };
    }
    ScenarioRunner runner(engine, hooks);
    ScenarioRunner::Result r = runner.RunFile(options.script);
    const std::string described = r.Describe(options.script) + "\n";
    std::fwrite(described.data(), 1, described.size(), stdout);
    std::fflush(stdout);
    // The render system was given a plain pointer, so it must let go before `renderer` is
    // destroyed on return.
    if (renderer) RenderSystem::Current()->Attach(nullptr);
    return r.ExitStatus();
}

int RunHeadless(Engine& engine, const AppOptions& options) {
    // Zero or a negative count means 600 frames, which at 1/60 s each is 10 s of game time; a quit
    // request ends the loop sooner.
    const int frames = options.frames > 0 ? options.frames : 600;
    for (int i = 0; i < frames && !Application::quitRequested(); ++i) engine.Frame(ScenarioRunner::kFrame);
    engine.NotifyQuit();
    std::fprintf(stdout, "headless: %d frames, %.2f s of game time, scene \"%s\"\n",
                 static_cast<int>(engine.frameCount()), engine.time(), engine.activeSceneName().c_str());
    return Application::exitCode();
}

}  // namespace velmor
