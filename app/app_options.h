// Command-line options of velmor-offroad.
#pragma once

#include <optional>
#include <string>

namespace velmor {

struct AppOptions {
    std::string menuSet = "b";       // which start scene opens: a or b
    bool headless = false;
    bool autoplay = false;
    bool demo = false;               // headless demo run (the run script uses it without a display)
    std::string script;              // scenario file
    std::string dataDir;             // empty: the XDG data folder
    std::string contentDir;          // empty: the content shipped with the build
    std::optional<unsigned long long> seed;
    bool dev = false;
    int memoryMb = 0;
    int frames = 0;                  // 0: run until quit (headless: a default length)
    std::string screenshot;          // "T:FILE"
    std::string race;                // "MAP[:LAPS[:OPPONENTS[:MODE]]]"
    std::string scene;               // start in this scene instead of the menu
};

// Parses argv; false with a message (and exit code in `exitCode`) when the program should stop,
// e.g. for --help (exit 0) or bad options (exit 2).
bool ParseOptions(int argc, char** argv, AppOptions& out, int& exitCode);

}  // namespace velmor
