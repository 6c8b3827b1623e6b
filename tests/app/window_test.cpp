// What the window app works out without a window: the frame limiter's schedule and the address
// a game link opens in the browser.
#include <gtest/gtest.h>

#include "app/window_app.h"
#include "state/ProductSettings.h"

namespace {

using velmor::FrameLimiter;

TEST(FrameLimiter, PacesOnlyWithoutVerticalSyncAndWithATarget) {
    FrameLimiter l;
    EXPECT_EQ(l.Wait(1.0, 60, 1), 0);  // the swap paces it
    EXPECT_EQ(l.Wait(1.0, -1, 0), 0);  // no target: as fast as it goes
    EXPECT_EQ(l.Wait(1.0, 0, 0), 0);
    EXPECT_NEAR(l.Wait(1.0, 50, 0), 0.02, 1e-12);
}

TEST(FrameLimiter, KeepsAFixedScheduleAndRestartsItWhenLate) {
    FrameLimiter l;
    // Frames that take 5 ms at 50 frames a second: each waits out the rest of its 20 ms.
    EXPECT_NEAR(l.Wait(0.000, 50, 0), 0.020, 1e-12);
    EXPECT_NEAR(l.Wait(0.025, 50, 0), 0.015, 1e-12);  // began at 0.020, due at 0.040
    // A sleep that overslept by 3 ms is made up by the next frame, not carried on.
    EXPECT_NEAR(l.Wait(0.048, 50, 0), 0.012, 1e-12);
    // A 100 ms stall: start at once, and count 20 ms from there (no burst of frames).
    EXPECT_EQ(l.Wait(0.200, 50, 0), 0);
    EXPECT_NEAR(l.Wait(0.205, 50, 0), 0.015, 1e-12);
    // Turning vertical sync on and off again starts a fresh schedule.
    EXPECT_EQ(l.Wait(0.300, 50, 1), 0);
    EXPECT_NEAR(l.Wait(0.301, 50, 0), 0.020, 1e-12);
}

TEST(BrowserLink, StoreLinksBecomeTheStoresWebPage) {
    VelmorGameSet::ProductSettings::Current() = VelmorGameSet::ProductSettings{};
    EXPECT_EQ(velmor::BrowserLink("market://details?id=com.velmor.offroad"),
              "https://play.google.com/store/apps/details?id=com.velmor.offroad");
    EXPECT_EQ(velmor::BrowserLink("https://velmor-studio.example/privacy-policy"),
              "https://velmor-studio.example/privacy-policy");
    EXPECT_EQ(velmor::BrowserLink("market://search?q=cars"), "market://search?q=cars");
}

}  // namespace
