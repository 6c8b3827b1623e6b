// SdlInputBridge: turns the window app's SDL events into InputFeed calls. The mouse acts as one
// touch (InputFeed::kMouseId) and only the left button presses; real finger events become touches
// of their own (the mouse events SDL makes up from them are skipped). Keys map by the character
// they type; a game controller's buttons read as the Gamepad keys and its sticks and triggers as
// gamepad axes (so the left stick also tilts on the desktop). Positions are converted to the
// drawable's pixels so they match the screen the UI lays out on.
//
// Lives in platform_input_sdl so that tests and the headless runner need no SDL at all.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input/key.h"

namespace platform {

class SdlInputBridge {
public:
    SdlInputBridge() = default;
    ~SdlInputBridge();
    SdlInputBridge(const SdlInputBridge&) = delete;
    SdlInputBridge& operator=(const SdlInputBridge&) = delete;

    // `sdlEvent` points at an SDL_Event. True when it was input this bridge used.
    bool HandleEvent(const void* sdlEvent);
    // Once a frame: starts or stops SDL text input (the on-screen keyboard on phones) as the UI
    // asks through Input::textInputWanted.
    void SyncTextInput();
    // Opens the controllers already plugged in (later ones open when SDL reports them). Needs
    // SDL's game-controller subsystem; without it this does nothing.
    void OpenControllers();

    // The key for an SDL keycode; Key::None when the game has no use for it.
    static Key KeyFromSdlKeycode(int32_t keycode);
    // The key for an SDL game-controller button; Key::None for the others.
    static Key KeyFromSdlControllerButton(int button);

    size_t openControllers() const { return controllers_.size(); }

private:
    void OpenController(int deviceIndex);
    void CloseController(int32_t instanceId);

    struct Pad {
        void* controller;  // SDL_GameController*
        int32_t instanceId;
    };
    std::vector<Pad> controllers_;
    bool mouseDown_ = false;
    bool textStarted_ = false;
};

}  // namespace platform
