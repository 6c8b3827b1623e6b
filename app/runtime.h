// Start-up shared by the window app, the headless runner and the scenario runner: data folder,
// log file, saved settings, random seed, device overrides, registered types, content and the
// engine systems.
#pragma once

#include <string>

#include "app/app_options.h"
#include "platform/core/engine.h"

namespace velmor {

// Registers every component type and global value the content can name (once per process).
void RegisterAllTypes();

// Lets the advert manager frame its timed advert with the menus' loading overlay.
void ConnectAdvertOverlay();

// Prepares the process and the engine for a run; false with a message when it cannot start.
bool SetUpRuntime(const AppOptions& options, platform::Engine& engine, std::string& error);

// Loads the scene the run starts in (--scene, the race of --race, or the menu set's start
// scene). False with a log line when it cannot be loaded.
bool StartFirstScene(platform::Engine& engine, const AppOptions& options);

// The content folder in use.
std::string ContentRoot(const AppOptions& options);

}  // namespace velmor
