// RateUS: the five-star rating panel. One to three stars thank the player; four or five offer
// the store's web page.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/node.h"

class RateUS : public platform::Behaviour {
public:
    platform::Ref<platform::Node> PannelAnimClose;  // its opening animation stops at a choice
    platform::Ref<platform::Node> Close;
    platform::Ref<platform::Node> Thanks;
    std::vector<platform::Ref<platform::Node>> Star_Glow;  // the lit image of stars 1 to 5
    platform::Ref<platform::Node> RateUsButton;
    platform::Ref<platform::Node> RateUsPannels;
    platform::Ref<platform::Node> LevelCompletePannel;

    void Star1() { Star(1); }
    void Star2() { Star(2); }
    void Star3() { Star(3); }
    void Star4() { Star(4); }
    void Star5() { Star(5); }
    // Lights stars 1..k and shows the thank-you (k <= 3) or the store button (k >= 4).
    void Star(int k);
    void RateUs();
    void Thanks_Close();
};
