/*
 * Turns advert formats, unit states and error codes into lower-case words through plain switches
 * that keep no state. The results are string literals, so callers may hold the pointer for good
 * and must not free it.
 */
#include "platform/ads/ad_types.h"

namespace platform {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; with no default
    // label, compilers can warn when a new enumerator lacks a case.
    return "unknown";
}

const char* AdUnitStateName(AdUnitState state) {
    switch (state) {
        case AdUnitState::Idle:
            return "idle";
        case AdUnitState::Loading:
            return "loading";
        case AdUnitState::Ready:
            return "ready";
        case AdUnitState::Showing:
            return "showing";
    }
    return "unknown";
}

const char* AdErrorCodeName(AdErrorCode code) {
    switch (code) {
        case AdErrorCode::None:
            return "none";
        case AdErrorCode::NotInitialised:
            return "not initialised";
        case AdErrorCode::InvalidUnit:
            return "invalid unit";
        case AdErrorCode::FormatMismatch:
            return "format mismatch";
        case AdErrorCode::NoFill:
            return "no fill";
        case AdErrorCode::NotReady:
            return "not ready";
        case AdErrorCode::AlreadyShowing:
            return "already showing";
    }
    return "unknown";
}

}  // namespace platform
