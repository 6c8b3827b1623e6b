// Command-line options of velmor-offroad.
#pragma once

#include <optional>
#include <string>

namespace velmor {

constexpr int kNoPark = -1;
constexpr int kParkAll = -2;
constexpr int kMaxParkLevel = 1000;
constexpr int kMaxKeyDriveMap = 1000;

struct AppOptions {
    std::string menuSet = "b";  // which start scene opens: a or b
    bool headless = false;
    bool autoplay = false;
    bool demo = false;       // headless demo run (the run script uses it without a display)
    std::string script;      // scenario file
    std::string dataDir;     // empty: the XDG data folder
    std::string contentDir;  // empty: the content shipped with the build
    std::optional<unsigned long long> seed;
    bool dev = false;
    int memoryMb = 0;
    int frames = 0;              // 0: run until quit (headless: a default length)
    std::string screenshot;      // "T:FILE"
    double screenshotAt = -1;    // T of --screenshot, -1 when none
    std::string screenshotFile;  // FILE of --screenshot
    std::string race;            // "MAP[:LAPS[:OPPONENTS[:MODE]]]"
    std::string scene;           // start in this scene instead of the menu
    int races = 0;               // --autoplay through the menus: stop after this many races
    int laps = 0;                // --autoplay through the menus: laps of every race (0: drawn)
    bool soak = false;           // --autoplay: a line of memory and frame time after each race
    int park = kNoPark;          // --park: a parking level, kParkAll, or kNoPark
    int keydrive = -1;           // --keydrive: the map the key driver laps, -1 for none
};

constexpr int kMaxMemoryMb = 1 << 20;  // a terabyte
constexpr int kMaxOptionFrames = 10'000'000;
constexpr int kMaxRaces = 1'000'000;
constexpr int kMaxAutoplayLaps = 99;
constexpr double kMaxScreenshotSeconds = 24.0 * 60 * 60;

// Parses argv; false when the program should stop, e.g. for --help (exit 0) or bad options
// (exit 2), with what to print in `message` (the help text, or one short line saying what was
// expected).
bool ParseOptions(int argc, char** argv, AppOptions& out, int& exitCode, std::string& message);
// The same, printing the message (help to stdout, errors to stderr).
bool ParseOptions(int argc, char** argv, AppOptions& out, int& exitCode);

// "T:FILE" with T in seconds from 0 to a day and a file name; false with a message.
bool ParseScreenshot(const std::string& spec, double& at, std::string& file, std::string& error);

// Why --screenshot cannot be honoured by this run (empty when it can): it needs a window run
// (`window`: not --headless and a display is there), not a script or the demo.
std::string ScreenshotRefusal(const AppOptions& options, bool window);

}  // namespace velmor
