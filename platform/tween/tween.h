// Tween: value animation over game time or real time — node shakes, moves, rotations,
// scale loops and plain floats through a setter. Tweens die with their node.
//
//   Tweens::LocalMove(node, {0, 2, 0}, 0.5f).SetEase(Ease::OutQuad).OnComplete([] { ... });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/math/math.h"

namespace platform {

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InBack, OutBack,
    OutBounce,
};
float ApplyEase(Ease e, float t);  // t in 0..1

enum class LoopType { Restart, Yoyo, Incremental };

using TweenId = uint64_t;

class Tween {
public:
    Tween& SetEase(Ease e) {
        ease_ = e;
        return *this;
    }
    // count -1 loops for ever; 1 plays once.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart) {
        loops_ = count == 0 ? 1 : count;
        loopType_ = type;
        return *this;
    }
    Tween& SetDelay(float seconds) {
        delay_ = seconds < 0 ? 0 : seconds;
        return *this;
    }
    // Real time keeps running while the time scale is 0.
    Tween& SetRealTime(bool real = true) {
        realTime_ = real;
        return *this;
    }
    Tween& OnComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return *this;
    }
    TweenId id() const { return id_; }
    float duration() const { return duration_; }
    bool isPlaying() const { return alive_; }
    int completedLoops() const { return completedLoops_; }

private:
    friend class TweenSystem;
    friend class Tweens;
    TweenId id_ = 0;
    Ref<Node> target_;
    bool hasTarget_ = false;
    float duration_ = 0;
    float delay_ = 0;
    float elapsed_ = 0;  // includes the delay
    Ease ease_ = Ease::OutQuad;
    int loops_ = 1;
    int completedLoops_ = 0;
    LoopType loopType_ = LoopType::Restart;
    bool realTime_ = false;
    bool alive_ = true;
    bool started_ = false;
    // Called with the eased progress 0..1 of the current loop and the loop index.
    std::function<void(float eased, int loop, bool backwards)> apply_;
    std::function<void()> onStart_;  // captures start values when the delay ends
    std::function<void()> onComplete_;
};

// Advances every tween once per frame, after routines.
class TweenSystem : public EngineSystem {
public:
    int order() const override { return 50; }
    void OnAfterRoutines() override;
    Tween& Add(std::unique_ptr<Tween> t);
    size_t activeCount() const;

private:
    friend class Tweens;
    std::vector<std::unique_ptr<Tween>> tweens_;
    TweenId nextId_ = 1;
    bool updating_ = false;
};

class Tweens {
public:
    // Shakes the node's local position around where it started and returns it there.
    static Tween& ShakePosition(Node* node, float duration, float strength, int vibrato = 10,
                                float randomness = 90.0f, bool fadeOut = true, bool snapping = false);
    static Tween& LocalMove(Node* node, Vec3 to, float duration);
    static Tween& Move(Node* node, Vec3 to, float duration);
    // World rotation to Euler angles, the shortest way round.
    static Tween& RotateTo(Node* node, Vec3 euler, float duration);
    static Tween& LocalRotateTo(Node* node, Vec3 euler, float duration);
    // Adds this local rotation each loop; with SetLoops(-1, LoopType::Incremental) it spins for ever.
    static Tween& LocalRotateBy(Node* node, Vec3 eulerDelta, float duration);
    static Tween& ScaleTo(Node* node, Vec3 to, float duration);
    // A float from `from` to `to` handed to `setter`; bound to `owner` when given.
    static Tween& Float(float from, float to, float duration, std::function<void(float)> setter,
                        Node* owner = nullptr);

    // Kills the tweens on this node; with complete=true they jump to their end first.
    static int Kill(Node* node, bool complete = false);
    static bool Kill(TweenId id, bool complete = false);
    static bool IsPlaying(TweenId id);
    static int CountOn(Node* node);

private:
    static Tween& Make(Node* node, float duration);
    static Tween& VectorTween(Tween& t, Node* node, Vec3 to, std::function<Vec3(Node*)> get,
                              std::function<void(Node*, Vec3)> set);
    static Tween& RotationTween(Tween& t, Node* node, Quat to, bool world);
};

}  // namespace platform
