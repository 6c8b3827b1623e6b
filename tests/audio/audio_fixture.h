// Audio behaviours on scenes built in code: an engine on a 1280 x 800 screen with a fresh
// in-memory store, scenes from a builder keyed by name, an audio node like the shipped one and
// UI buttons to tap.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "audio/AudioManager.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input_feed.h"
#include "platform/input/input_system.h"
#include "platform/store/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_system.h"
#include "state/StoredKeys.h"

namespace audiotest {

using namespace platform;

// Exact in binary: real time adds up without rounding.
constexpr float kFrame = 1.0f / 64.0f;

enum class NodeKind { Manager, Audio };  // VelmorPkg.AudioManager or VelmorPkg.Audio

struct AudioNode {
    Node* root = nullptr;
    AudioSource* click = nullptr;
    AudioSource* music = nullptr;
};

// The audio node: named and tagged "AudioManager", the click on itself, the looping music on
// its first child. The behaviour comes first so a later copy goes before its sources start.
inline AudioNode MakeAudioNode(std::vector<std::unique_ptr<Node>>& roots, NodeKind kind) {
    roots.push_back(Node::Create("AudioManager"));
    AudioNode a;
    a.root = roots.back().get();
    a.root->SetTag("AudioManager");
    VelmorPkg::AudioManager* manager = nullptr;
    VelmorPkg::Audio* audio = nullptr;
    if (kind == NodeKind::Manager)
        manager = a.root->AddComponent<VelmorPkg::AudioManager>();
    else
        audio = a.root->AddComponent<VelmorPkg::Audio>();
    a.click = a.root->AddComponent<AudioSource>();
    a.click->clip = "click";
    a.click->playOnEnable = false;
    a.music = a.root->CreateChild("Music")->AddComponent<AudioSource>();
    a.music->clip = "music_loop";
    a.music->loop = true;
    if (manager) {
        manager->clip = a.click;
        manager->music = a.music;
    } else {
        audio->clip = a.click;
        audio->music = a.music;
        audio->menuMusic = "music_loop";
        audio->gameplayMusic = "engine";
    }
    return a;
}

// A sound source on a new child, playing from when it is enabled.
inline AudioSource* MakeSource(Node* parent, const std::string& name, float volume = 1.0f) {
    auto* s = parent->CreateChild(name)->AddComponent<AudioSource>();
    s->clip = "whoosh";
    s->volume = volume;
    return s;
}

using SceneRecipe = std::function<void(std::vector<std::unique_ptr<Node>>& roots)>;

class AudioTest : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine;
    std::map<std::string, SceneRecipe> recipes;

    void SetUp() override {
        SetLogEcho(false);
        Application::ResetForTests();
        Application::SetResolution(1280, 800, false);
        SettingsStore::SetCurrent(SettingsStore::InMemory());
        recipes.clear();
        engine = std::make_unique<Engine>();
        engine->System<AudioSystem>();
        InputSystem::Ensure();
        UiSystem::Ensure();
        engine->SetSceneBuilder(
            [this](const std::string& name, std::vector<std::unique_ptr<Node>>& roots, std::string& error) {
                auto it = recipes.find(name);
                if (it == recipes.end()) {
                    error = "no such scene";
                    return false;
                }
                it->second(roots);
                return true;
            });
    }
    void TearDown() override {
        engine.reset();
        Application::ResetForTests();
        SetLogEcho(true);
    }

    // A new engine and store for the next case of a table.
    void Fresh() {
        TearDown();
        SetUp();
    }

    SettingsStore& store() { return SettingsStore::Current(); }
    void Frames(int n) { engine->Run(n, kFrame); }
    bool Load(const std::string& name) { return engine->LoadScene(name); }

    // A canvas root with one button whose top left is at (x, y); tagged as given.
    static Node* MakeCanvasButton(std::vector<std::unique_ptr<Node>>& roots, const std::string& rootName,
                                  const std::string& tag, const std::string& parentName, Vec2 at) {
        roots.push_back(Node::Create(rootName));
        Node* root = roots.back().get();
        root->SetTag(tag);
        root->AddComponent<Canvas>();
        Node* parent = root->CreateChild(parentName);
        Node* b = parent->CreateChild("Button");
        auto* rt = b->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = Vec2(0, 0);
        rt->pivot = Vec2(0, 0);
        rt->anchoredPosition = at;
        rt->sizeDelta = Vec2(100, 100);
        b->AddComponent<UiImage>();
        b->AddComponent<Button>();
        return b;
    }

    void Down(Vec2 p, int64_t id = 1) {
        InputFeed::TouchDown(id, p);
        Frames(1);
    }
    void Up(Vec2 p, int64_t id = 1) {
        InputFeed::TouchUp(id, p);
        Frames(1);
    }
};

}  // namespace audiotest
