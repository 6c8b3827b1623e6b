// The scenario runner: a small line-based script that loads scenes, sets values, touches UI
// elements, holds keys, advances time in fixed 1/60 s frames and checks what the game shows and
// stores. It stops at the first failed expectation with the line number, the line and what it
// found, and at a quit the game asks for unless the next line expects it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/math/math.h"

namespace velmor {

class ScenarioRunner {
public:
    // What the runner needs from the UI and renderer; the app wires these.
    struct Hooks {
        // Touch down / up on the centre of the UI element at this node; false with a reason.
        // touchUp gets null when the element went away while touched, or when a drag lifts the
        // finger where it was moved to.
        std::function<bool(platform::Node*, std::string& error)> touchDown;
        std::function<bool(platform::Node*, std::string& error)> touchUp;
        // Moves the scripted finger to this offset (screen pixels) from where it went down.
        std::function<bool(platform::Vec2 offset, std::string& error)> touchMove;
        // The text a label on this node shows; nullopt when it has no label.
        std::function<std::optional<std::string>(platform::Node*)> readText;
        // Whether the text input field on this node has the focus now.
        std::function<bool(platform::Node*)> hasTextFocus;
        // Writes a screenshot; empty in headless runs.
        std::function<bool(const std::string& file, std::string& error)> screenshot;
    };

    struct Result {
        bool ok = true;         // every line ran and held
        bool quit = false;      // the script asked to quit
        bool gameQuit = false;  // the game asked to quit and no line expected it
        int status = 0;         // the game's exit status when gameQuit
        int line = 0;
        std::string lineText;
        std::string message;  // what failed and what was found
        std::string Describe(const std::string& file) const;
        // What the process exits with: the game's status after its quit, 1 after a failed line.
        int ExitStatus() const { return gameQuit ? status : (ok ? 0 : 1); }
    };

    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr int kMaxLoadFrames = 1200;  // 20 s of frames for a scene to become active
    // Longest wait, hold, key or drag of one line (a day of real time), and most frames.
    static constexpr double kMaxSeconds = 24.0 * 60 * 60;
    static constexpr int64_t kMaxFrames = 10'000'000;
    static constexpr double kMaxTimeScale = 100.0;
    // Layout the drag offsets are given in (the canvases' reference size).
    static constexpr float kReferenceWidth = 1280.0f, kReferenceHeight = 800.0f;

    ScenarioRunner(platform::Engine& engine, const Hooks& hooks) : engine_(engine), hooks_(hooks) {}

    Result RunText(const std::string& text);
    Result RunFile(const std::string& path);

    // Splits a line into words; double-quoted strings keep spaces (\" and \\ escape).
    static bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error);
    // Control bytes (NUL included) as \xNN, so a message prints whole.
    static std::string Printable(const std::string& text);
    // A path "/A/B[2]/C": the index picks among siblings of that name (0-based, child order).
    static platform::Node* FindPath(const platform::Engine& engine, const std::string& path,
                                    std::string& error);

private:
    bool Execute(const std::vector<std::string>& w, std::string& error, bool& quit);
    bool Expect(const std::vector<std::string>& w, std::string& error);
    bool ExpectField(const std::vector<std::string>& w, std::string& error);
    platform::Node* NodeAt(const std::string& path, std::string& error);
    // Frame stepping that stops as soon as the game asks to quit (false then).
    bool Step();
    bool StepFrames(int64_t frames);
    bool StepFor(double seconds);

    platform::Engine& engine_;
    Hooks hooks_;
};

}  // namespace velmor
