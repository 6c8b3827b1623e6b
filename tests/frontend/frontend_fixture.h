// Menu scenes built in code for the loading screens and the settings overlay. Each test gets a
// fresh engine, store and global values; scenes come from a builder keyed by scene name.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "platform/vehicle/vehicle_controller.h"
#include "state/MyGlobalValues.h"

namespace frontendtest {

using namespace platform;
using namespace VelmorGameSet;

// Exact in binary, so 0.5 s is exactly 32 frames.
constexpr float kFrame = 1.0f / 64.0f;

// Calls `fn` on its first frame (a scene manager hiding the overlay, for instance).
class OnFirstFrame : public Behaviour {
public:
    std::function<void()> fn;
    void OnStart() override {
        if (fn) fn();
    }
};

using SceneRecipe = std::function<void(std::vector<std::unique_ptr<Node>>& roots)>;

class FrontendTest : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine;
    std::map<std::string, SceneRecipe> recipes;
    std::map<std::string, int> builds;  // scene name -> times built

    void SetUp() override {
        SetLogEcho(false);
        Application::ResetForTests();
        MyGlobalValues::ResetToInitialValues();
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        VehicleController::ResetPackageState();
        engine = std::make_unique<Engine>();
        engine->SetSceneBuilder(
            [this](const std::string& name, std::vector<std::unique_ptr<Node>>& roots, std::string& error) {
                auto it = recipes.find(name);
                if (it == recipes.end()) {
                    error = "no such scene";
                    return false;
                }
                ++builds[name];
                it->second(roots);
                return true;
            });
    }
    void TearDown() override {
        engine.reset();
        SetLogEcho(true);
    }

    // A scene with one empty root named after it, so tests can see which scene is open.
    void Plain(const std::string& name, std::function<void(Node&)> extra = {}) {
        recipes[name] = [name, extra](std::vector<std::unique_ptr<Node>>& roots) {
            roots.push_back(Node::Create(name + "Root"));
            if (extra) extra(*roots.back());
        };
    }
    void Frames(int n) { engine->Run(n, kFrame); }
    bool IsOpen(const std::string& scene) const { return engine->activeSceneName() == scene; }
};

}  // namespace frontendtest
