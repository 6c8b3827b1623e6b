// A small UI test bench: an engine on a 1280 x 800 screen, canvases and elements placed by their
// top-left corner in reference pixels, taps through the input feed, and a probe component whose
// operations action lists can call.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input_feed.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_types.h"

namespace uitest {

using namespace platform;

// Records the calls action lists make on it.
class Probe : public Component {
public:
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    void Hit() { Calls().push_back(node()->name() + ".Hit"); }
    void Note(std::string s) { Calls().push_back(node()->name() + ".Note(" + s + ")"); }
    void Set(float v) { Calls().push_back(node()->name() + ".Set(" + std::to_string(v) + ")"); }
    void Flag(bool b) { Calls().push_back(node()->name() + ".Flag(" + (b ? "true" : "false") + ")"); }
};

inline Action Call(std::string target, std::string op, ActionArg arg = {}) {
    return Action{std::move(target), "Test.Probe", std::move(op), std::move(arg)};
}

struct UiFixture : ::testing::Test {
    Engine engine;
    Node* probe = nullptr;

    void SetUp() override {
        Application::ResetForTests();
        Application::SetResolution(1280, 800, false);
        RegisterUiTypes(Registry::Global());
        Registry::Global()
            .Type<Probe>("Test.Probe")
            .Op("Hit", &Probe::Hit)
            .Op("Note", &Probe::Note)
            .Op("Set", &Probe::Set)
            .Op("Flag", &Probe::Flag);
        Probe::Calls().clear();
        probe = engine.CreateNode("P");
        probe->AddComponent<Probe>();
    }
    void TearDown() override { Application::ResetForTests(); }

    UiSystem& ui() { return *UiSystem::Ensure(); }

    Canvas* MakeCanvas(const std::string& name, int sortOrder = 0) {
        Node* n = engine.CreateNode(name);
        auto* c = n->AddComponent<Canvas>();
        c->sortOrder = sortOrder;
        return c;
    }
    // A fixed-size element with its top left at (x, y) of the parent's rect.
    static Node* Element(Node* parent, const std::string& name, UiRect r, bool image = true) {
        Node* n = parent->CreateChild(name);
        auto* rt = n->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = Vec2(0, 0);
        rt->pivot = Vec2(0, 0);
        rt->anchoredPosition = Vec2(r.x, r.y);
        rt->sizeDelta = Vec2(r.width, r.height);
        if (image) n->AddComponent<UiImage>();
        return n;
    }
    static Button* MakeButton(Node* parent, const std::string& name, UiRect r) {
        return Element(parent, name, r)->AddComponent<Button>();
    }

    void Down(Vec2 p, int64_t id = 1) {
        InputFeed::TouchDown(id, p);
        engine.Frame();
    }
    void Move(Vec2 p, int64_t id = 1) {
        InputFeed::TouchMove(id, p);
        engine.Frame();
    }
    void Up(Vec2 p, int64_t id = 1) {
        InputFeed::TouchUp(id, p);
        engine.Frame();
    }
    void Tap(Vec2 p, int64_t id = 1) {
        Down(p, id);
        Up(p, id);
    }
};

}  // namespace uitest
