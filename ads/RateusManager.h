// RateusManager: the rate canvas kept across scenes. The advert manager shows it on every fourth
// interstitial request until the player has gone to the store from it.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/canvas.h"

class RateusManager : public platform::Behaviour {
public:
    static platform::Ref<RateusManager> Instance;

    // Shows or hides the canvas; no change at all once the game was rated.
    void ShowRateusCanvas(bool status);
    // Back to normal speed, then the game's store page; remembered as rated only when it opened.
    void Rate();
    // The canvas's advert button: an interstitial request.
    void ShowInterstitial();

    void OnCreate() override;
    void OnStart() override;

private:
    platform::Canvas* TakeCanvas();
    platform::Ref<platform::Canvas> _canvas;
};
