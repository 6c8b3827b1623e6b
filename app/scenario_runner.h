// The scenario runner: a small line-based script that loads scenes, sets values, touches UI
// elements, advances time in fixed 1/60 s frames and checks what the game shows and stores.
// It stops at the first failed expectation with the line number, the line and what it found.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace velmor {

class ScenarioRunner {
public:
    // What the runner needs from the UI and renderer; the app wires these.
    struct Hooks {
        // Touch down / up on the centre of the UI element at this node; false with a reason.
        // touchUp gets null when the element went away while touched.
        std::function<bool(platform::Node*, std::string& error)> touchDown;
        std::function<bool(platform::Node*, std::string& error)> touchUp;
        // The text a label on this node shows; nullopt when it has no label.
        std::function<std::optional<std::string>(platform::Node*)> readText;
        // Writes a screenshot; empty in headless runs.
        std::function<bool(const std::string& file, std::string& error)> screenshot;
    };

    struct Result {
        bool ok = true;
        bool quit = false;  // the script asked to quit
        int line = 0;
        std::string lineText;
        std::string message;  // what failed and what was found
        std::string Describe(const std::string& file) const;
    };

    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr int kMaxLoadFrames = 1200;  // 20 s of frames for a scene to become active

    ScenarioRunner(platform::Engine& engine, const Hooks& hooks) : engine_(engine), hooks_(hooks) {}

    Result RunText(const std::string& text);
    Result RunFile(const std::string& path);

    // Splits a line into words; double-quoted strings keep spaces (\" and \\ escape).
    static bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error);

private:
    bool Execute(const std::vector<std::string>& w, std::string& error, bool& quit);
    bool Expect(const std::vector<std::string>& w, std::string& error);
    platform::Node* NodeAt(const std::string& path, std::string& error);

    platform::Engine& engine_;
    Hooks hooks_;
};

}  // namespace velmor
