/*
 * Runs timed animations on nodes and plain floats. The factory functions build a tween through
 * Make, which hands it to TweenSystem, and give it closures that capture the start value and write
 * the value for a given progress. Once per frame OnAfterRoutines advances each live tween, turns
 * elapsed time into a loop index and an eased progress, and calls those closures. Ending or
 * killing a tween only clears its alive flag; the entry stays in the shared list until the end of
 * the next update, so indexes hold still while callbacks run.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/random.h"
#include "platform/core/time.h"

namespace platform {

// Progress outside 0..1 is clamped first, so a late frame lands on the end value. The result
// itself may leave that range: InBack dips below 0 and OutBack rises above 1 before settling.
float ApplyEase(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = math::kPi;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            return c3 * t * t * t - c1 * t * t;
        }
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        }
        case Ease::OutBounce: {
            // n1 is d1 squared, so the first arc reaches exactly 1 at t = 1/d1. Each later arc
            // shifts t to its own centre and adds a floor that makes it meet 1 at both ends. At t
            // = 1 the last arc gives 0.015625 + 0.984375 = 1.
            const float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1 / d1) return n1 * t * t;
            if (t < 2 / d1) {
                t -= 1.5f / d1;
                return n1 * t * t + 0.75f;
            }
            if (t < 2.5f / d1) {
                t -= 2.25f / d1;
                return n1 * t * t + 0.9375f;
            }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
    }
    return t;
}

// The list owns tweens by pointer, so the returned reference survives growth of the vector. It
// dies when the finished tween is erased; hold the id for anything longer.
Tween& TweenSystem::Add(std::unique_ptr<Tween> t) {
    t->id_ = nextId_++;
    tweens_.push_back(std::move(t));
    return *tweens_.back();
}

size_t TweenSystem::activeCount() const {
    size_t n = 0;
    for (auto& t : tweens_) n += t->alive_ ? 1 : 0;
    return n;
}

void TweenSystem::OnAfterRoutines() {
    updating_ = true;
    const float game = Time::deltaTime();
    const float real = Time::unscaledDeltaTime();
    // Tweens added during the update wait for the next frame.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        // Fetched by index each time because a callback may add a tween and reallocate the vector;
        // the tween itself does not move.
        Tween* t = tweens_[i].get();
        if (!t->alive_) continue;
        if (t->hasTarget_ && !t->target_) {  // its node is gone
            t->alive_ = false;
            continue;
        }
        t->elapsed_ += t->realTime_ ? real : game;
        if (t->elapsed_ < t->delay_) continue;
        // Runs once, on the first frame past the delay, so the start value is read then and not
        // when the tween was created.
        if (!t->started_) {
            t->started_ = true;
            if (t->onStart_) t->onStart_();
        }
        float local = t->elapsed_ - t->delay_;
        const float d = t->duration_ > 0 ? t->duration_ : 0.0f;
        // With a duration of 0.5 and 1.2 elapsed past the delay, loop is 2 and progress below is
        // (1.2 - 1.0) / 0.5 = 0.4. A zero duration cannot be divided by, so it completes one loop
        // per frame.
        int loop = d > 0 ? static_cast<int>(local / d) : t->completedLoops_ + 1;
        // A loop count of zero or less never finishes here; such a tween runs until it is killed
        // or its node goes away.
        bool finished = t->loops_ > 0 && loop >= t->loops_;
        // Steps back to the last valid index, since loop may have run past the count. Three loops
        // end on index 2 with progress 1.
        if (finished) loop = t->loops_ - 1;
        // Incremental and restart loops that wrapped this frame apply their end value first.
        while (t->completedLoops_ < loop) {
            const bool backwards = t->loopType_ == LoopType::Yoyo && (t->completedLoops_ % 2 == 1);
            if (t->apply_) t->apply_(backwards ? 0.0f : 1.0f, t->completedLoops_, backwards);
            ++t->completedLoops_;
            if (!t->alive_) break;
        }
        // Any callback above may have killed this tween, and a killed one must not write another
        // value.
        if (!t->alive_) continue;
        float p = finished ? 1.0f : (d > 0 ? (local - loop * d) / d : 1.0f);
        const bool backwards = t->loopType_ == LoopType::Yoyo && (loop % 2 == 1);
        float eased = ApplyEase(t->ease_, p);
        // An odd yoyo loop mirrors the eased value, so a two-loop yoyo ends at 0, back at its
        // start.
        if (backwards) eased = 1.0f - eased;
        if (t->apply_) t->apply_(eased, loop, backwards);
        if (finished && t->alive_) {
            t->completedLoops_ = t->loops_;
            // Cleared before the completion callback, so a Kill or CountOn made from inside it no
            // longer sees this tween.
            t->alive_ = false;
            if (t->onComplete_) {
                auto fn = t->onComplete_;  // the callback may start new tweens
                fn();
            }
        }
    }
    std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return !t->alive_; });
    updating_ = false;
}

Tween& Tweens::Make(Node* node, float duration) {
    auto t = std::make_unique<Tween>();
    t->duration_ = duration < 0 ? 0 : duration;
    if (node) {
        t->target_ = node;
        // Tells a tween that never had a node from one whose node has gone; only the second is
        // stopped by the update.
        t->hasTarget_ = true;
    }
    return Engine::Get().System<TweenSystem>().Add(std::move(t));
}

Tween& Tweens::ShakePosition(Node* node, float duration, float strength, int vibrato, float randomness,
                             bool fadeOut, bool snapping) {
    Tween& t = Make(node, duration);
    t.ease_ = Ease::Linear;
    Ref<Node> ref(node);
    auto origin = std::make_shared<Vec3>(node ? node->localPosition() : Vec3(0));
    // Random shake directions, one per vibrato step, each turned from the last by up to `randomness`.
    const int steps = std::max(1, static_cast<int>(std::ceil(vibrato * std::max(duration, 0.01f))));
    auto offsets = std::make_shared<std::vector<Vec3>>();
    float angle = Random::Range(0.0f, 360.0f);
    for (int i = 0; i < steps; ++i) {
        float falloff = fadeOut ? 1.0f - static_cast<float>(i) / steps : 1.0f;
        // The half turn throws each offset to roughly the opposite side of the previous one. A
        // randomness of 90 makes the turn anything from 90 to 270 degrees.
        angle += 180.0f + Random::Range(-randomness, randomness);
        float pitch = Random::Range(-randomness, randomness) * 0.5f;
        Vec3 dir = math::FromEuler(pitch, angle, 0) * math::kForward;
        offsets->push_back(dir * strength * falloff);
    }
    offsets->push_back(Vec3(0));
    // Both closures share one origin through the pointer, so the position read here is the one the
    // shake is applied around.
    t.onStart_ = [ref, origin] {
        if (ref) *origin = ref->localPosition();
    };
    t.apply_ = [ref, origin, offsets, snapping](float p, int, bool) {
        if (!ref) return;
        const float f = p * static_cast<float>(offsets->size() - 1);
        // With 5 steps there are 6 offsets, so p = 0.5 gives f = 2.5, halfway between offsets 2
        // and 3. The cap keeps i + 1 inside the list at p = 1, where f is 5 and i stays 4.
        const size_t i = std::min(static_cast<size_t>(f), offsets->size() - 2);
        const float k = f - static_cast<float>(i);
        Vec3 o = glm::mix((*offsets)[i], (*offsets)[i + 1], k);
        Vec3 pos = *origin + o;
        if (snapping) pos = glm::round(pos);
        // The end restores the exact origin, not the rounded one, so snapping leaves no drift
        // behind.
        ref->SetLocalPosition(p >= 1.0f ? *origin : pos);
    };
    return t;
}

Tween& Tweens::VectorTween(Tween& t, Node* node, Vec3 to, std::function<Vec3(Node*)> get,
                           std::function<void(Node*, Vec3)> set) {
    Ref<Node> ref(node);
    auto from = std::make_shared<Vec3>(node ? get(node) : Vec3(0));
    auto target = std::make_shared<Vec3>(to);
    t.onStart_ = [ref, from, get] {
        if (ref) *from = get(ref.get());
    };
    t.apply_ = [ref, from, target, set](float p, int, bool) {
        // mix does not clamp, so the back eases carry the value past either end as intended by
        // their curves.
        if (ref) set(ref.get(), glm::mix(*from, *target, p));
    };
    return t;
}

Tween& Tweens::LocalMove(Node* node, Vec3 to, float duration) {
    return VectorTween(Make(node, duration), node, to, [](Node* n) { return n->localPosition(); },
                       [](Node* n, Vec3 v) { n->SetLocalPosition(v); });
}

Tween& Tweens::Move(Node* node, Vec3 to, float duration) {
    return VectorTween(Make(node, duration), node, to, [](Node* n) { return n->position(); },
                       [](Node* n, Vec3 v) { n->SetPosition(v); });
}

Tween& Tweens::ScaleTo(Node* node, Vec3 to, float duration) {
    return VectorTween(Make(node, duration), node, to, [](Node* n) { return n->localScale(); },
                       [](Node* n, Vec3 v) { n->SetLocalScale(v); });
}

Tween& Tweens::RotationTween(Tween& t, Node* node, Quat to, bool world) {
    Ref<Node> ref(node);
    auto from = std::make_shared<Quat>(node ? (world ? node->rotation() : node->localRotation()) : Quat());
    t.onStart_ = [ref, from, world] {
        if (ref) *from = world ? ref->rotation() : ref->localRotation();
    };
    t.apply_ = [ref, from, to, world](float p, int, bool) {
        if (!ref) return;
        Quat a = *from, b = to;
        // A quaternion and its negative are the same rotation, but a negative dot product would
        // make the blend take the long arc.
        if (glm::dot(a, b) < 0) b = -b;  // the shortest way round
        Quat q = glm::normalize(glm::slerp(a, b, p));
        if (world) ref->SetRotation(q);
        else ref->SetLocalRotation(q);
    };
    return t;
}

// The angles become a single orientation before blending, so whole turns are lost: from an
// unrotated node, 270 degrees about one axis turns 90 the other way and 360 does not turn at all.
// LocalRotateBy keeps such turns.
Tween& Tweens::RotateTo(Node* node, Vec3 euler, float duration) {
    return RotationTween(Make(node, duration), node, math::FromEuler(euler), true);
}

Tween& Tweens::LocalRotateTo(Node* node, Vec3 euler, float duration) {
    return RotationTween(Make(node, duration), node, math::FromEuler(euler), false);
}

Tween& Tweens::LocalRotateBy(Node* node, Vec3 delta, float duration) {
    Tween& t = Make(node, duration);
    t.ease_ = Ease::Linear;
    Ref<Node> ref(node);
    // Each loop starts where the last one ended, so incremental loops keep turning.
    auto base = std::make_shared<Quat>(node ? node->localRotation() : Quat());
    auto lastLoop = std::make_shared<int>(0);
    t.onStart_ = [ref, base] {
        if (ref) *base = ref->localRotation();
    };
    // Holding t by reference works because the tween owns this closure and stays at one address.
    // Its loop type is read on each call, so a change made after this function returns still
    // counts.
    t.apply_ = [ref, base, lastLoop, delta, &t](float p, int loop, bool) {
        if (!ref) return;
        const bool incremental = t.loopType_ == LoopType::Incremental;
        // Folds the finished loops into the base. With a delta of 90 degrees about one axis,
        // entering loop 1 moves the base by 90, and p = 0.5 then shows 135 in total.
        if (incremental && loop != *lastLoop) {
            *base = *base * math::FromEuler(delta * static_cast<float>(loop - *lastLoop));
            *lastLoop = loop;
        }
        // Turning by angle*p about each axis in z, x, y order, applied on top of the base.
        ref->SetLocalRotation(*base * math::FromEuler(delta * p));
    };
    return t;
}

// The owner is not written to; it only ties the tween's life to a node. Without one, the tween
// runs until it finishes or is killed by id.
Tween& Tweens::Float(float from, float to, float duration, std::function<void(float)> setter, Node* owner) {
    Tween& t = Make(owner, duration);
    t.apply_ = [from, to, setter](float p, int, bool) {
        if (setter) setter(from + (to - from) * p);
    };
    return t;
}

int Tweens::Kill(Node* node, bool complete) {
    if (!Engine::current()) return 0;
    auto* sys = Engine::Get().FindSystem<TweenSystem>();
    if (!sys) return 0;
    int n = 0;
    for (auto& t : sys->tweens_) {
        // A null node is refused because tweens without a target also hold null and would all
        // match.
        if (!t->alive_ || t->target_.get() != node || !node) continue;
        // Completing jumps to where the last loop would end: 1 in general, but 0 for a yoyo with
        // an even count, such as 4. Passing the last loop index lets an incremental rotation add
        // the loops it had not reached.
        if (complete && t->apply_) t->apply_(t->loopType_ == LoopType::Yoyo && t->loops_ % 2 == 0 ? 0.0f : 1.0f, std::max(0, t->loops_ - 1), false);
        t->alive_ = false;
        if (complete && t->onComplete_) t->onComplete_();
        ++n;
    }
    return n;
}

bool Tweens::Kill(TweenId id, bool complete) {
    if (!Engine::current()) return false;
    auto* sys = Engine::Get().FindSystem<TweenSystem>();
    if (!sys) return false;
    for (auto& t : sys->tweens_)
        if (t->id_ == id && t->alive_) {
            if (complete && t->apply_) t->apply_(1.0f, std::max(0, t->loops_ - 1), false);
            // The entry is only marked, not erased, so this can be called from a tween callback
            // during the update.
            t->alive_ = false;
            if (complete && t->onComplete_) t->onComplete_();
            return true;
        }
    return false;
}

bool Tweens::IsPlaying(TweenId id) {
    if (!Engine::current()) return false;
    auto* sys = Engine::Get().FindSystem<TweenSystem>();
    if (!sys) return false;
    for (auto& t : sys->tweens_)
        if (t->id_ == id) return t->alive_;
    return false;
}

int Tweens::CountOn(Node* node) {
    if (!Engine::current() || !node) return 0;
    auto* sys = Engine::Get().FindSystem<TweenSystem>();
    if (!sys) return 0;
    int n = 0;
    // Counts delayed tweens that have not started yet as well, since they are alive from creation.
    for (auto& t : sys->tweens_) n += (t->alive_ && t->target_.get() == node) ? 1 : 0;
    return n;
}

}  // namespace platform
