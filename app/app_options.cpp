#include "app/app_options.h"

#include <CLI/CLI.hpp>

namespace velmor {

bool ParseOptions(int argc, char** argv, AppOptions& o, int& exitCode) {
    CLI::App app{"Velmor Off-Road: off-road races against computer cars, and parking levels."};
    app.add_option("--menu-set", o.menuSet, "Which menu set opens first (a or b)")->check(CLI::IsMember({"a", "b"}));
    app.add_flag("--headless", o.headless, "Run without a window (null audio, no rendering)");
    app.add_flag("--autoplay", o.autoplay, "Drive menus and races by itself and print what happened");
    app.add_flag("--demo", o.demo, "Headless demo: play a short race and print it (used by scripts/run)");
    app.add_option("--script", o.script, "Run a scenario script headless and exit 1 on the first failed expectation")
        ->check(CLI::ExistingFile);
    app.add_option("--data-dir", o.dataDir, "Where the saved settings and the log live (default: XDG data folder)");
    app.add_option("--content", o.contentDir, "Content folder (default: the one shipped with the build)")
        ->check(CLI::ExistingDirectory);
    unsigned long long seed = 0;
    auto* seedOpt = app.add_option("--seed", seed, "Seed for the random generator (default: the clock)");
    app.add_flag("--dev", o.dev, "Development-editor mode: editor-only code runs");
    app.add_option("--memory-mb", o.memoryMb, "Pretend the device has this much memory (MB)")->check(CLI::PositiveNumber);
    app.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--screenshot", o.screenshot, "T:FILE  write a PNG after T seconds of game running");
    app.add_option("--race", o.race, "MAP[:LAPS[:OPPONENTS[:MODE]]]  start this race directly");
    app.add_option("--scene", o.scene, "Start in this scene instead of the menu");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = app.exit(e);
        return false;
    }
    if (*seedOpt) o.seed = seed;
    if (!o.screenshot.empty() && o.screenshot.find(':') == std::string::npos) {
        std::fprintf(stderr, "--screenshot wants T:FILE, e.g. 3:race.png\n");
        exitCode = 2;
        return false;
    }
    return true;
}

}  // namespace velmor
