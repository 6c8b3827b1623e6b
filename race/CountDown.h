// CountDown: the end of the content's countdown sequence calls StartGame here; it forwards
// to the race manager.
#pragma once

#include "platform/core/component.h"

namespace VelmorGameSet {

class CountDown : public platform::Behaviour {
public:
    void StartGame();
};

}  // namespace VelmorGameSet
