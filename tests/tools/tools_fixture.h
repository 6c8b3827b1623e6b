// A small engine for the tools' tests: the tools' types registered, gravity on, frames of a
// fixed length, and the log captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_types.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input_feed.h"
#include "platform/physics/physics_types.h"
#include "platform/render/render_types.h"
#include "tools/ToolsTypes.h"

namespace toolstest {

// The registry is one for the whole process while fixtures come and go, so the flag lets the types
// be registered by the first test and skipped by later ones.
inline void RegisterTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    platform::Registry& reg = platform::Registry::Global();
    platform::RegisterPhysicsTypes(reg);
    platform::RegisterRenderTypes(reg);
    platform::RegisterAudioTypes(reg);
    VelmorGameSet::RegisterToolsTypes(reg);
}

class ToolsTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<platform::LogCapture> log;

    // Types and a reset application come before the engine that relies on them. The log capture
    // starts last, so messages from creating the level are not in it.
    void SetUp() override {
        platform::SetLogEcho(false);
        RegisterTypes();
        platform::Application::ResetForTests();
        engine = std::make_unique<platform::Engine>();
        // Any scene name loads and yields one root, such as NextRoot for Next, so tests can change
        // scenes without content files.
        engine->SetSceneBuilder(
            [](const std::string& name, std::vector<std::unique_ptr<platform::Node>>& roots, std::string&) {
                roots.push_back(platform::Node::Create(name + "Root"));
                return true;
            });
        engine->CreateScene("Level");
        log = std::make_unique<platform::LogCapture>();
    }
    // Held keys are released and the application reset so that nothing carries over into the next
    // test.
    void TearDown() override {
        platform::InputFeed::ReleaseAll();
        engine.reset();
        log.reset();
        platform::Application::ResetForTests();
        platform::SetLogEcho(true);
    }
    // Runs n frames of dt seconds each; 60 at the default length make one second.
    void Frames(int n, float dt = kFrame) { engine->Run(n, dt); }
    bool Logged(const std::string& part) const { return log->Contains(part); }
};

}  // namespace toolstest
