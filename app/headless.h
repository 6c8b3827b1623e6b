// Headless runs: the scenario runner and the fixed-step runner without a window.
#pragma once

#include "app/app_options.h"
#include "app/scenario_runner.h"
#include "platform/core/engine.h"

namespace velmor {

// The hooks a headless scenario uses (touches through the input layer, labels from the UI).
ScenarioRunner::Hooks HeadlessHooks();

// Runs the script; 0 when every expectation held, 1 otherwise (the message is printed).
int RunScenarioFile(platform::Engine& engine, const AppOptions& options);

// Runs fixed 1/60 s frames without a window: the demo, autoplay or a plain frame count.
int RunHeadless(platform::Engine& engine, const AppOptions& options);

}  // namespace velmor
