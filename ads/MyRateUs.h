// MyRateUs: the yes-button of the rate prompt: opens the game's store page.
#pragma once

#include "platform/core/component.h"

class MyRateUs : public platform::Behaviour {
public:
    // Remembered as done only when the store page really opened.
    void Yes();
};
