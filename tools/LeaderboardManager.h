// LeaderboardManager: a placeholder node marker of the content; it has no behaviour.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class LeaderboardManager : public platform::Behaviour {};

}  // namespace VelmorGameSet
