#include "race/Fan.h"

#include "platform/core/node.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

namespace VelmorGameSet {

using platform::Vec3;
namespace math = platform::math;

void Fan::OnStart() {
    const platform::Quat from = node()->localRotation();
    platform::Quat step = glm::inverse(from) * math::FromEuler(5.0f, 0.0f, 0.0f);
    if (step.w < 0) step = -step;  // the shortest way round
    // Signed angles, so a fan already past the target turns back rather than the long way.
    const Vec3 e = math::ToEuler(step);
    const Vec3 delta(math::WrapAngle180(e.x), math::WrapAngle180(e.y), math::WrapAngle180(e.z));
    platform::Tweens::LocalRotateBy(node(), delta, 0.1f)
        .SetEase(platform::Ease::Linear)
        .SetLoops(-1, platform::LoopType::Incremental)
        .SetRealTime();
}

}  // namespace VelmorGameSet
