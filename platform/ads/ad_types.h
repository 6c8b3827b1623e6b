// Value types of the simulated advertising SDK: formats, unit states, settings and the payloads
// its events carry.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class AdFormat { Interstitial, Rewarded };

// Life of one ad unit: a load makes it Loading, a filled load Ready, a show Showing, and the
// end of the show (or a failed load) Idle again.
enum class AdUnitState { Idle, Loading, Ready, Showing };

enum class AdErrorCode {
    None,
    NotInitialised,  // a load before Initialise() was asked for
    InvalidUnit,     // empty unit id
    FormatMismatch,  // the unit is already known as the other format
    NoFill,          // the network had nothing to serve
    NotReady,        // show of a unit that holds no loaded advert
    AlreadyShowing,  // another advert is on screen
};

const char* AdFormatName(AdFormat format);
const char* AdUnitStateName(AdUnitState state);
const char* AdErrorCodeName(AdErrorCode code);

struct AdSettings {
    double initialiseLatency = 0.25;  // seconds from Initialise() to the initialised event
    double loadLatency = 0.5;         // seconds from a load request to loaded / load failed
    double fillRate = 1.0;            // chance 0..1 that a load is filled
    uint64_t fillSeed = 1;            // seeds the network's own fill generator
    double interstitialDuration = 5.0;
    double rewardedDuration = 15.0;  // the countdown the player must watch for the reward
    // Headless runs let a show finish by itself; the window leaves closing to the player.
    bool autoClose = true;
    double interstitialRevenue = 0.002;  // reported per impression by revenue paid
    double rewardedRevenue = 0.01;
    std::string rewardLabel = "coins";
    int rewardAmount = 1;
};

struct AdSdkConfiguration {
    bool testMode = false;  // test-device identifiers were given before initialising
};

// What the network knows about the advert an event concerns.
struct AdInfo {
    std::string unitId;
    AdFormat format = AdFormat::Interstitial;
    std::string networkName = "Local";
    std::string placement;   // as passed to the show, empty when none
    std::string customData;  // as passed to the show, empty when none
    double revenue = 0;      // filled for revenue paid
};

struct AdError {
    AdErrorCode code = AdErrorCode::None;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

// The advert on screen, for the overlay to draw.
struct AdShowState {
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    double elapsed = 0;      // seconds on screen
    double duration = 0;     // the format's duration when the show started
    double secondsLeft = 0;  // of the duration (the rewarded countdown), never below 0
    bool watchedToEnd = false;
    // Interstitials can be closed at once; a rewarded video shows its close button after the
    // countdown (closing earlier, e.g. with the back key, forfeits the reward).
    bool closeButtonVisible = false;
};

}  // namespace platform
