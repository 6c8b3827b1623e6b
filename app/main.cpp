// velmor-offroad: the window app, the headless runner and the scenario runner.
#include <cstdio>

#include "app/app_options.h"
#include "app/headless.h"
#include "app/runtime.h"
#include "app/scenario_runner.h"
#include "app/window_app.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace velmor;

int main(int argc, char** argv) {
    AppOptions options;
    int code = 0;
    if (!ParseOptions(argc, argv, options, code)) return code;

    platform::Engine engine;
    std::string error;
    if (!SetUpRuntime(options, engine, error)) {
        platform::LogError(error);
        return 1;
    }

    if (!options.script.empty()) return RunScenarioFile(engine, options);

    if (!StartFirstScene(engine, options)) return 1;
    if (!options.headless && !options.demo && DisplayAvailable()) {
        int rc = RunWindow(engine, options);
        if (rc != kNoWindow) return rc;
        platform::Log("Falling back to a headless run");
    }
    return RunHeadless(engine, options);
}
