// ScreenDriver: what the drivers that play a menu set by themselves have in common. They read
// what the screens show and press the real buttons through the UI's touch input, then wait for
// what each press must lead to, so a button that does nothing, or one covered by something
// else, stops the run with an "Autoplay: ..." error line instead of being stepped around. They
// sit out adverts (closing one once it may be closed), loading screens and the rate prompt
// ("Later") the same way; each menu set's driver plays its own screens.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/math/math.h"

namespace velmor {

class ScreenDriver : public platform::EngineSystem {
public:
    // Longest a screen may take to answer before the driver gives up (seconds of real time).
    static constexpr double kScreenTimeout = 30.0;
    // A lap takes a few minutes at most; a race longer than this per lap is stuck.
    static constexpr double kRaceSecondsPerLap = 360.0;

    int order() const override { return 210; }
    void OnAfterLateUpdate() final;

    // It gave up: a screen did not answer (the reason is an error line in the log).
    bool stuck() const { return stuck_; }
    // What it was asked to play is played.
    virtual bool done() const = 0;

    // What the screens show, for the drivers and the checks they wait on.
    // The node at a scenario path (`/Root/Child[2]`) in any loaded scene; null when none.
    static platform::Node* At(const std::string& path);
    static bool Shown(const std::string& path);
    // The node's canvas is enabled and the node active.
    static bool CanvasOn(const std::string& path);
    static std::string TextAt(const std::string& path);
    // The index of the one active child of the node at `path`; -1 when none or several are.
    static int OneActiveChild(const std::string& path);
    // A whole decimal number and nothing else.
    static std::optional<int> Number(const std::string& text);
    // A touch on the middle of the node reaches it (it is not covered, nor scrolled out of a
    // view); false when it is not on a shown canvas.
    static bool Touchable(const std::string& path);

protected:
    void Seed(uint64_t seed) { random_.seed(seed); }
    double Now() const;
    double Draw(double lo, double hi);
    int DrawInt(int lo, int hiInclusive);
    // The next press comes no sooner than this.
    void ThinkFor(double lo, double hi);

    // Presses the element at `path` now and lifts the finger the next frame; false (and stuck)
    // when it is not shown or not interactable.
    bool Tap(const std::string& path, double thinkAfter = 0.0);
    // One finger down on the middle of `path`, moved evenly by `by` reference pixels (the
    // 1280 x 800 layout) over `seconds`, then lifted where it is.
    bool Drag(const std::string& path, platform::Vec2 by, double seconds);
    // The last press must lead to `reached` within `timeout` seconds, or the driver gives up
    // naming `what`.
    void Await(const std::string& what, std::function<bool()> reached, double timeout = kScreenTimeout);
    void GiveUp(const std::string& why);

    const std::string& scene() const { return scene_; }
    // Scenes the driver has come into so far (a scene loaded again counts again).
    int scenesEntered() const { return scenesEntered_; }
    double inScene() const { return Now() - sceneSince_; }

    // Each menu set's screens.
    virtual void EnterScene(const std::string& from, const std::string& scene) = 0;
    virtual void Act(const std::string& scene) = 0;
    // How long the driver may stay in a scene before it counts as stuck.
    virtual double SceneLimit(const std::string& /*scene*/) const { return kScreenTimeout; }
    // A loading screen is up: the next screen is on its way.
    virtual bool Loading() const;
    // A rewarded video has run to its end.
    virtual void OnVideoWatched() {}

private:
    enum class Phase { Think, Release, Dragging };

    std::mt19937_64 random_{1};
    Phase phase_ = Phase::Think;
    platform::Ref<platform::Node> held_;
    platform::Vec2 dragBy_{0, 0};
    double dragStart_ = 0, dragSeconds_ = 0;
    double nextAt_ = 0;
    std::string awaiting_;
    std::function<bool()> reached_;
    double deadline_ = 0;
    bool stuck_ = false;
    std::string scene_;
    // The roots the active scene had when the driver came in: all gone means it was loaded
    // again (a replay reloads the scene it replaces).
    std::vector<platform::Ref<platform::Node>> sceneRoots_;
    double sceneSince_ = 0;
    int scenesEntered_ = 0;
};

}  // namespace velmor
