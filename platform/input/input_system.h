// InputSystem: the engine's input state, one per engine. Whatever feeds it (the SDL bridge in
// the window app, the scenario runner, tests) queues events through InputFeed; at the start of
// each frame, before anything else reads input, the queue becomes this frame's state: touches
// with their phases, keys held / pressed / released, the typed text, pointer and tilt.
//
// An event that would end something begun in the same frame (a tap whose down and up both
// arrived since the last frame, a key pressed and released in between) waits for the next frame,
// and so does everything queued after it, so a quick tap is still seen as a press and then a
// release, and the order of events is kept.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input_types.h"
#include "platform/input/key.h"

namespace platform {

class InputSystem : public EngineSystem {
public:
    static constexpr int kOrder = -1000;  // before the UI and every other system
    static constexpr size_t kMaxQueued = 4096;
    // Dead zone of the pad's sticks for the combined axes and the desktop tilt.
    static constexpr float kStickDeadZone = 0.2f;

    struct Event {
        enum class Type {
            TouchDown,
            TouchMove,
            TouchUp,
            PointerMove,
            KeyDown,
            KeyUp,
            Text,
            Tilt,
            ClearTilt,
            PadAxis,
            ReleaseAll
        };
        Type type = Type::TouchDown;
        int64_t id = 0;
        Vec2 position{0, 0};
        bool hasPosition = true;
        Key key = Key::None;
        std::string text;
        Vec3 tilt{0, 0, 0};
        GamepadAxis axis = GamepadAxis::LeftX;
        float value = 0;
    };

    // The current engine's input system, or null when there is no engine or no input was fed yet.
    static InputSystem* Current();
    // The current engine's input system, made on first use; null without an engine.
    static InputSystem* Ensure();

    int order() const override { return kOrder; }
    void OnFrameBegin(float realDelta) override;

    // Queues an event for the next frame (bad events are refused with a log line).
    void Push(Event e);
    size_t queued() const { return queue_.size(); }

    // --- this frame's state ---
    const std::vector<Touch>& touches() const { return touches_; }
    bool key(Key k) const { return Index(k) >= 0 && held_[Index(k)]; }
    bool keyDown(Key k) const { return Index(k) >= 0 && down_[Index(k)]; }
    bool keyUp(Key k) const { return Index(k) >= 0 && up_[Index(k)]; }
    bool anyKey() const { return heldCount_ > 0; }
    bool anyKeyDown() const { return anyDown_; }
    const std::string& text() const { return text_; }
    Vec2 pointerPosition() const;
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerDown() const { return pointerDown_; }
    bool pointerUp() const { return pointerUp_; }
    float padAxis(GamepadAxis a) const;
    float axis(InputAxis a) const;
    Vec3 tilt() const;
    bool hasAccelerometer() const { return hasTilt_; }

    // The UI asks for text (an input field has focus); the window app opens the keyboard then.
    void SetTextInputWanted(bool on) { textWanted_ = on; }
    bool textInputWanted() const { return textWanted_; }

private:
    static int Index(Key k) {
        const int i = static_cast<int>(k);
        return i > 0 && i < kKeyCount ? i : -1;
    }
    Touch* FindTouch(int64_t id);
    // Applies one event; false when it has to wait for the next frame.
    bool Apply(const Event& e);

    std::deque<Event> queue_;
    std::vector<Touch> touches_;  // in the order they went down
    std::array<uint8_t, kKeyCount> held_{}, down_{}, up_{};
    int heldCount_ = 0;
    bool anyDown_ = false;
    std::string text_;
    Vec2 hover_{0, 0};
    bool pointerHeld_ = false, pointerDown_ = false, pointerUp_ = false;
    std::array<float, kGamepadAxisCount> pad_{};
    Vec3 tilt_{0, 0, 0};
    bool hasTilt_ = false;
    bool textWanted_ = false;
};

}  // namespace platform
