/*
 * Turns the command line into an AppOptions and refuses bad values with one short message. CLI11
 * handles the option names, the flags and the simple checks; the numeric options arrive as text
 * and are range-checked afterwards in a fixed order, so the first bad one is the one reported. A
 * refusal can leave the options partly filled in, so the caller must not run with them after
 * false. ScreenshotRefusal is a separate, later check, because it depends on whether the run has a
 * window.
 */
#include "app/app_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/autoplay.h"

namespace velmor {

namespace {

// The whole text must be a number: from_chars skips no spaces and takes no plus sign, "12x" fails
// because r.ptr stops at the x, and a value too large for T fails through r.ec. After "12x" `out`
// already holds 12, so callers parse into a local and copy it only on success.
template <typename T>
bool WholeNumber(const std::string& s, T& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Long values are cut so a hostile argument cannot flood the message.
std::string Shown(const std::string& s) {
    // Only the first 40 bytes are kept, with control bytes turned into '?', so the message stays
    // on one line.
    std::string out;
    for (char c : s.substr(0, 40)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return s.size() > 40 ? out + "..." : out;
}

}  // namespace

bool ParseScreenshot(const std::string& spec, double& at, std::string& file, std::string& error) {
    const size_t colon = spec.find(':');
    const std::string t = colon == std::string::npos ? spec : spec.substr(0, colon);
    char* end = nullptr;
    // For an empty T, strtod is not called and `end` stays null, which the comparison with the end
    // of t then refuses. For "3x", `end` stops at the x and is refused the same way.
    const double v = t.empty() ? NAN : std::strtod(t.c_str(), &end);
    // "3:race.png" gives T = 3 and the file "race.png"; "3:" has no file and is refused. Only the
    // first colon splits, so later ones belong to the file name. The isfinite test is needed
    // because strtod also reads "nan" and "inf".
    if (colon == std::string::npos || colon + 1 >= spec.size() || end != t.c_str() + t.size() ||
        !std::isfinite(v) || v < 0 || v > kMaxScreenshotSeconds) {
        error = "--screenshot: expected T:FILE with T in seconds from 0 to 86400 (e.g. 3:race.png), found " +
                Shown(spec);
        return false;
    }
    at = v;
    file = spec.substr(colon + 1);
    return true;
}

bool ParseOptions(int argc, char** argv, AppOptions& o, int& exitCode, std::string& message) {
    CLI::App app{"Velmor Off-Road: off-road races against computer cars, and parking levels."};
    app.add_option("--menu-set", o.menuSet, "Which menu set opens first (a or b)")
        ->check(CLI::IsMember({"a", "b"}));
    app.add_flag("--headless", o.headless, "Run without a window (null audio, no rendering)");
    app.add_flag("--autoplay", o.autoplay, "Drive menus and races by itself and print what happened");
    app.add_flag("--demo", o.demo, "Headless demo: play a short race and print it (used by scripts/run)");
    app.add_option("--script", o.script,
                   "Run a scenario script headless and exit 1 on the first failed expectation")
        ->check(CLI::ExistingFile);
    app.add_option("--data-dir", o.dataDir,
                   "Where the saved settings and the log live (default: XDG data folder)");
    app.add_option("--content", o.contentDir, "Content folder (default: the one shipped with the build)")
        ->check(CLI::ExistingDirectory);
    // Numbers are read as text and checked here, so a bad one gets a short plain message.
    std::string seed, memory, frames, races, laps;
    // The option pointers are kept so the checks after the parse can tell an option that was given
    // from one left out; an empty string alone would not show the difference.
    auto* seedOpt =
        app.add_option("--seed", seed, "Seed for the random generator, 0 to 2^64-1 (default: the clock)");
    app.add_flag("--dev", o.dev, "Development-editor mode: editor-only code runs");
    auto* memoryOpt = app.add_option("--memory-mb", memory, "Pretend the device has this much memory (MB)");
    auto* framesOpt = app.add_option("--frames", frames, "Stop after this many frames");
    auto* shotOpt =
        app.add_option("--screenshot", o.screenshot, "T:FILE  write a PNG after T seconds of game running");
    auto* raceOpt =
        app.add_option("--race", o.race, "MAP[:LAPS[:OPPONENTS[:MODE]]]  start this race directly");
    app.add_option("--scene", o.scene, "Start in this scene instead of the menu");
    auto* racesOpt = app.add_option(
        "--races", races,
        "With --autoplay: stop after this many races (with --menu-set a, races and parking levels)");
    auto* lapsOpt = app.add_option("--laps", laps,
                                   "With --autoplay: the laps the menus set for every race (the newer menus; "
                                   "the older menus' levels keep their own)");
    app.add_flag("--soak", o.soak,
                 "With --autoplay: print memory and frame time after each race or parking level");
    std::string park;
    auto* parkOpt = app.add_option("--park", park, "LEVEL|all  the parking driver parks that level (or all)");
    std::string keydrive;
    auto* keydriveOpt =
        app.add_option("--keydrive", keydrive, "MAP  the key driver laps that map by the arrow keys alone");
    std::ostringstream out, err;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a help request through the same exception as an error, but with code 0, so
        // that case ends with 0 and the text from `out`; its other codes all become 2.
        exitCode = app.exit(e, out, err) == 0 ? 0 : 2;  // one status for every bad command line
        message = exitCode == 0 ? out.str() : err.str();
        while (!message.empty() && message.back() == '\n') message.pop_back();
        return false;
    }
    auto refuse = [&](std::string text) {
        message = std::move(text);
        exitCode = 2;
        return false;
    };
    if (*seedOpt) {
        unsigned long long s = 0;
        if (!WholeNumber(seed, s))
            return refuse("--seed: expected a whole number from 0 to 18446744073709551615, found " +
                          Shown(seed));
        // Stored only when given, so --seed 0 stays distinct from no seed at all.
        o.seed = s;
    }
    if (*memoryOpt) {
        int mb = 0;
        if (!WholeNumber(memory, mb) || mb < 1 || mb > kMaxMemoryMb)
            return refuse("--memory-mb: expected a whole number of megabytes from 1 to " +
                          std::to_string(kMaxMemoryMb) + ", found " + Shown(memory));
        o.memoryMb = mb;
    }
    if (*framesOpt) {
        int n = 0;
        if (!WholeNumber(frames, n) || n < 0 || n > kMaxOptionFrames)
            return refuse("--frames: expected a whole number from 0 to " + std::to_string(kMaxOptionFrames) +
                          ", found " + Shown(frames));
        o.frames = n;
    }
    if (*racesOpt) {
        // Zero is refused here because AppOptions::races uses 0 for "not given", which is how the
        // autoplay code reads it.
        int n = 0;
        if (!WholeNumber(races, n) || n < 1 || n > kMaxRaces)
            return refuse("--races: expected a whole number from 1 to " + std::to_string(kMaxRaces) +
                          ", found " + Shown(races));
        o.races = n;
    }
    if (*lapsOpt) {
        int n = 0;
        if (!WholeNumber(laps, n) || n < 1 || n > kMaxAutoplayLaps)
            return refuse("--laps: expected a whole number from 1 to " + std::to_string(kMaxAutoplayLaps) +
                          ", found " + Shown(laps));
        o.laps = n;
    }
    if (*shotOpt) {
        std::string error;
        if (!ParseScreenshot(o.screenshot, o.screenshotAt, o.screenshotFile, error)) return refuse(error);
    }
    if (*parkOpt) {
        // The lower bound keeps typed numbers away from the negative markers: "-2" is refused
        // rather than taken as kParkAll, and "-1" rather than as kNoPark.
        int level = 0;
        if (park == "all")
            o.park = kParkAll;
        else if (WholeNumber(park, level) && level >= 0 && level <= kMaxParkLevel)
            o.park = level;
        else
            return refuse("--park: expected a parking level from 0 to " + std::to_string(kMaxParkLevel) +
                          " or all, found " + Shown(park));
    }
    if (*keydriveOpt) {
        int map = 0;
        if (!WholeNumber(keydrive, map) || map < 0 || map > kMaxKeyDriveMap)
            return refuse("--keydrive: expected a map index from 0 to " + std::to_string(kMaxKeyDriveMap) +
                          ", found " + Shown(keydrive));
        o.keydrive = map;
    }
    if (*raceOpt) {
        // Parsed only to refuse a bad value before the game starts; the result is dropped and
        // o.race stays text, which RunAutoplayHeadless parses again.
        RaceChoice race;
        std::string error;
        if (!ParseRace(o.race, race, error)) return refuse(error);
    }
    return true;
}

std::string ScreenshotRefusal(const AppOptions& o, bool window) {
    if (o.screenshot.empty()) return {};
    // Tested before the window, so a script run gets the hint about its own screenshot line even
    // when it has no display.
    if (!o.script.empty())
        return "--screenshot is for window runs; a script takes screenshots with its screenshot line";
    if (o.demo || !window) return "--screenshot needs a window run with a display; this run is headless";
    return {};
}

bool ParseOptions(int argc, char** argv, AppOptions& o, int& exitCode) {
    std::string message;
    if (ParseOptions(argc, argv, o, exitCode, message)) return true;
    // The exit code picks the stream: 0 means requested help, anything else an error.
    if (!message.empty()) std::fprintf(exitCode == 0 ? stdout : stderr, "%s\n", message.c_str());
    return false;
}

}  // namespace velmor
