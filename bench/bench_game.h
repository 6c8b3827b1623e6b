// A fresh headless game for the benchmarks on the shipped content: the process-wide state reset,
// a new engine set up as the executable does it, on an emptied data folder in the temp directory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_options.h"
#include "app/runtime.h"
#include "bench/bench_folder.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"

namespace velmor::bench {

inline std::unique_ptr<platform::Engine> NewHeadlessGame(const std::string& dataFolderName) {
    platform::SetLogEcho(false);
    platform::Application::ResetForTests();
    platform::Application::ResetQuit();
    platform::ClearCurrentNavMesh();
    auto engine = std::make_unique<platform::Engine>();
    AppOptions o;
    o.headless = true;
    o.dataDir = BenchFolder(dataFolderName).string();
    std::filesystem::remove_all(o.dataDir);
    o.seed = 1;
    std::string error;
    if (!SetUpRuntime(o, *engine, error)) return nullptr;
    return engine;
}

}  // namespace velmor::bench
