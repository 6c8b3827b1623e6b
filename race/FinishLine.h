// FinishLine: marks the finish marker in the content. The finish itself is recognised by the
// trigger's "FinishLine" tag, not by this class.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class FinishLine : public platform::Behaviour {};

}  // namespace VelmorGameSet
