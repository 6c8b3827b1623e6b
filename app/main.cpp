// velmor-offroad: the window app, the headless runner and the scenario runner.
#include <cstdio>

#include "app/app_options.h"
#include "app/autoplay.h"
#include "app/headless.h"
#include "app/key_driver.h"
#include "app/menu_driver.h"
#include "app/menu_driver_a.h"
#include "app/parking_driver.h"
#include "app/runtime.h"
#include "app/scenario_runner.h"
#include "app/window_app.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace velmor;

// The order of the branches is the priority of the options: a script wins over the demo, then come
// parking, the key driver and autoplay. Without a window each of these returns from its own
// headless runner. With one, it only installs its driver or changes the options, and control goes
// on to the first scene.
int main(int argc, char** argv) {
    AppOptions options;
    int code = 0;
    if (!ParseOptions(argc, argv, options, code)) return code;

    const bool window = !options.headless && DisplayAvailable();
    // Checked before the engine exists, so a refused screenshot request costs no set-up; it exits
    // with 2, while a failed set-up exits with 1.
    if (std::string refused = ScreenshotRefusal(options, window); !refused.empty()) {
        std::fprintf(stderr, "%s\n", refused.c_str());
        return 2;
    }

    platform::Engine engine;
    std::string error;
    if (!SetUpRuntime(options, engine, error)) {
        platform::LogError(error);
        return 1;
    }

    if (!options.script.empty()) return RunScenarioFile(engine, options);

    if (options.demo) {
        // The headless demo: one autoplayed lap of map 0 against three opponents.
        if (options.race.empty()) options.race = "0:1:3";
        return RunAutoplayHeadless(engine, options);
    }
    if (options.park != kNoPark && !window) return RunParkingHeadless(engine, options);
    if (options.park != kNoPark) StartParkingDriven(engine, options);
    if (options.keydrive >= 0 && !window) return RunKeyDriveHeadless(engine, options);
    // This fills `options.race`, for example "3:1:0" for map 3, so with autoplay also on, the two
    // menu-driver branches below are passed over.
    if (options.keydrive >= 0) StartKeyDriven(engine, options);
    if (options.autoplay && !window) return RunAutoplayHeadless(engine, options);
    if (options.autoplay && options.race.empty() && options.scene.empty() && options.menuSet == "b") {
        // In the window the driver plays the menus too, and ends the run after --races races.
        MenuDriver& driver =
            MenuDriver::Install(engine, {options.races, options.laps, options.seed.value_or(1)});
        driver.onRace = [&driver](const RaceOutcome& r) {
            std::printf("%s\n", r.Line().c_str());
            std::fflush(stdout);
            if (driver.done()) platform::Application::Quit(0);
        };
    } else if (options.autoplay && options.race.empty() && options.scene.empty()) {
        MenuDriverA& driver = MenuDriverA::Install(engine, {options.races, options.seed.value_or(1)});
        driver.onPlay = [&driver](const PlayOutcome& p) {
            std::printf("%s\n", p.Line().c_str());
            std::fflush(stdout);
            if (driver.done()) platform::Application::Quit(0);
        };
        driver.onPurchase = [](const Purchase& p) {
            std::printf("%s\n", p.Line().c_str());
            std::fflush(stdout);
        };
    } else if (options.autoplay) {
        InstallAutoplayDriver(engine);
    }

    // Must follow the branches above, since they may have rewritten the options it starts from.
    if (!StartFirstScene(engine, options)) return 1;
    if (window) {
        int rc = RunWindow(engine, options);
        // Only kNoWindow falls through to the headless run, and only if no screenshot was asked
        // for, as that needs a window.
        if (rc != kNoWindow) return rc;
        if (!options.screenshot.empty()) {
            platform::LogError("--screenshot: no window could be opened");
            return 1;
        }
        platform::Log("Falling back to a headless run");
    }
    return RunHeadless(engine, options);
}
