// The on-screen controls: hold buttons through the UI, the stick and the wheel dragged by a
// finger, the tilt, and which panel the cars listen to.
#include "platform/vehicle/mobile_control_panel.h"

#include <gtest/gtest.h>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/input/input_feed.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pointer_trigger.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_types.h"

using namespace platform;

namespace {

struct Panel : ::testing::Test {
    Engine engine;
    MobileControlPanel* panel = nullptr;
    Node* canvas = nullptr;

    void SetUp() override {
        Application::ResetForTests();
        Application::SetResolution(1280, 800, false);
        UiSystem::Ensure();
        canvas = engine.CreateNode("Controls");
        canvas->AddComponent<Canvas>();
        panel = canvas->AddComponent<MobileControlPanel>();
        panel->gasButton = Hold("Gas", {1080, 560, 160, 200});
        panel->brakeButton = Hold("Brake", {880, 600, 160, 160});
        panel->leftButton = Hold("Left", {40, 600, 160, 160});
        panel->rightButton = Hold("Right", {240, 600, 160, 160});
        panel->joystick = Hold("Stick", {100, 100, 200, 200});       // centre (200, 200)
        panel->steeringWheel = Hold("Wheel", {500, 100, 200, 200});  // centre (600, 200)
    }
    void TearDown() override {
        InputFeed::ReleaseAll();
        Application::ResetForTests();
    }
    // A hold button with its top left at (x, y) of the 1280 x 800 screen.
    Node* Hold(const std::string& name, UiRect r) {
        Node* n = canvas->CreateChild(name);
        auto* rt = n->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = Vec2(0, 0);
        rt->pivot = Vec2(0, 0);
        rt->anchoredPosition = Vec2(r.x, r.y);
        rt->sizeDelta = Vec2(r.width, r.height);
        n->AddComponent<UiImage>();
        n->AddComponent<PointerTrigger>();
        return n;
    }
    void Touch(int64_t id, Vec2 p, bool down = true) {
        if (down)
            InputFeed::TouchDown(id, p);
        else
            InputFeed::TouchMove(id, p);
        engine.Frame();
    }
};

}  // namespace

TEST_F(Panel, HoldButtonsReadWhileAFingerIsOnThem) {
    Touch(1, {1160, 660});  // gas
    Touch(2, {320, 680});   // right
    MobileState s = panel->State();
    EXPECT_TRUE(s.gas);
    EXPECT_TRUE(s.right);
    EXPECT_FALSE(s.brake);
    EXPECT_FALSE(s.left);
    Touch(1, {600, 400}, false);  // sliding off a hold button keeps it held
    EXPECT_TRUE(panel->State().gas);
    InputFeed::TouchUp(1);
    engine.Frame();
    EXPECT_FALSE(panel->State().gas);
    EXPECT_TRUE(panel->rightPressed);
}

TEST_F(Panel, StickAndWheelFollowTheFinger) {
    Touch(1, {200, 200});  // the stick's centre
    Touch(1, {250, 150}, false);
    EXPECT_NEAR(panel->joystickInput.x, 0.5f, 1e-4f);
    EXPECT_NEAR(panel->joystickInput.y, 0.5f, 1e-4f);  // up the screen is forward
    Touch(1, {200, 700}, false);                       // far past the rim: one full push back
    EXPECT_NEAR(panel->joystickInput.x, 0.0f, 1e-4f);
    EXPECT_NEAR(panel->joystickInput.y, -1.0f, 1e-4f);

    // The wheel: grabbed at its top, dragged a quarter turn clockwise.
    Touch(2, {600, 110});
    EXPECT_FLOAT_EQ(panel->steeringWheelInput, 0.0f);
    Touch(2, {660, 140}, false);
    Touch(2, {690, 200}, false);
    EXPECT_NEAR(panel->steeringWheelInput, 0.5f, 1e-3f);  // 90 of 180 degrees
    InputFeed::TouchUp(2);
    engine.Frame();
    EXPECT_FLOAT_EQ(panel->steeringWheelInput, 0.0f);
    EXPECT_NEAR(panel->joystickInput.y, -1.0f, 1e-4f);  // the other finger still holds the stick
}

TEST_F(Panel, TiltIsScaledAndClamped) {
    struct Case {
        float x, want;
    } cases[] = {{0.0f, 0.0f}, {0.2f, 0.4f}, {-0.35f, -0.7f}, {0.9f, 1.0f}, {-3.0f, -1.0f}};
    for (auto& c : cases) {
        InputFeed::SetTilt({c.x, -1.0f, 0.0f});
        engine.Frame();
        EXPECT_NEAR(panel->tiltInput, c.want, 1e-5f) << c.x;
        EXPECT_NEAR(panel->State().tilt, c.want, 1e-5f) << c.x;
    }
}

TEST_F(Panel, TheLastEnabledPanelIsTheOneCarsRead) {
    EXPECT_EQ(MobileControlPanel::Active(), panel);
    auto* second = engine.CreateNode("Other")->AddComponent<MobileControlPanel>();
    EXPECT_EQ(MobileControlPanel::Active(), second);
    second->SetEnabled(false);
    EXPECT_EQ(MobileControlPanel::Active(), panel);
    panel->SetGas(true);
    EXPECT_TRUE(panel->State().gas);
    // Hiding the controls lets go, so the car does not run on by itself.
    canvas->SetActive(false);
    EXPECT_EQ(MobileControlPanel::Active(), nullptr);
    EXPECT_FALSE(panel->gasPressed);
    canvas->SetActive(true);
    EXPECT_FALSE(panel->State().gas);
    Engine::Destroy(canvas);
    EXPECT_EQ(MobileControlPanel::Active(), nullptr);
}

TEST_F(Panel, ContentCanHoldTheControlsThroughActions) {
    Registry reg;
    RegisterVehicleTypes(reg);
    const TypeInfo* t = reg.Find("MobileControlPanel");
    ASSERT_NE(t, nullptr);
    t->FindOperation("SetBrake")->invoke(panel, FieldValue(true));
    t->FindOperation("SetLeft")->invoke(panel, FieldValue(true));
    MobileState s = panel->State();
    EXPECT_TRUE(s.brake);
    EXPECT_TRUE(s.left);
    t->FindOperation("ReleaseAll")->invoke(panel, FieldValue());
    EXPECT_FALSE(panel->State().brake);
}

// The panel keeps each control's trigger between frames; a control's parts changed, or another
// node made the control, are seen at once.
TEST_F(Panel, ControlsChangedUnderAFingerAreSeenAtOnce) {
    Node* gas = panel->gasButton.get();
    Touch(1, {1160, 660});
    EXPECT_TRUE(panel->State().gas);
    // The trigger taken off and a new one put on: the next finger on it holds the new one.
    Engine::Destroy(gas->GetComponent<PointerTrigger>());
    EXPECT_FALSE(panel->State().gas);
    engine.Frame();
    gas->AddComponent<PointerTrigger>();
    Touch(2, {1170, 670});
    EXPECT_TRUE(panel->State().gas);
    // Another node as the gas pedal: its own trigger counts, not the one a finger holds.
    panel->gasButton = panel->brakeButton;
    EXPECT_FALSE(panel->State().gas);
    Touch(3, {960, 680});  // brake
    EXPECT_TRUE(panel->State().gas);
    EXPECT_TRUE(panel->State().brake);
    // Back to the first node, held all along by finger 2.
    panel->gasButton = gas;
    InputFeed::TouchUp(3);
    engine.Frame();
    EXPECT_TRUE(panel->State().gas);
    EXPECT_FALSE(panel->State().brake);
}
