// AdNetwork: a local simulated advertising SDK. It initialises, loads, reports readiness and
// shows interstitials and rewarded videos like a real network would, with latency and fill
// rate as settings, but nothing leaves the machine.
//
// Time passes only through Tick(realSeconds), once per frame on the main thread. Every event is
// queued and delivered inside Tick, never from within the operation that caused it; events a
// handler causes while being delivered go out on the next Tick.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ads/ad_handler_list.h"
#include "platform/ads/ad_types.h"

namespace platform {

// The events of one advert format, each a list of handlers.
struct AdEvents {
    AdHandlerList<const std::string&, const AdInfo&> loaded;
    AdHandlerList<const std::string&, const AdError&> loadFailed;
    AdHandlerList<const std::string&, const AdInfo&> displayed;
    AdHandlerList<const std::string&, const AdError&, const AdInfo&> displayFailed;
    AdHandlerList<const std::string&, const AdInfo&> clicked;
    AdHandlerList<const std::string&, const AdInfo&> hidden;
    AdHandlerList<const std::string&, const AdInfo&> revenuePaid;  // on each impression
    void Clear();
};

struct RewardedAdEvents : AdEvents {
    // Only when the video was watched to the end.
    AdHandlerList<const std::string&, const AdReward&, const AdInfo&> receivedReward;
    void Clear();
};

class AdNetwork {
public:
    enum class InitState { NotStarted, Initialising, Initialised };

    explicit AdNetwork(const AdSettings& settings = {});
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // The process-wide network the game and the engine's frame use.
    static AdNetwork& Instance();
    // Back to a fresh network (no handlers, units, pending events; clock at 0). For tests.
    static void ResetInstance(const AdSettings& settings = {});
    void Reset(const AdSettings& settings = {});

    // Out-of-range values are replaced (logged); the fill generator is reseeded.
    void SetSettings(const AdSettings& settings);
    const AdSettings& settings() const { return settings_; }

    // --- initialisation ---
    AdHandlerList<const AdSdkConfiguration&>& Initialised() { return initialised_; }
    void SetSdkKey(std::string_view key);
    void SetTestDeviceIds(std::vector<std::string> ids);
    const std::vector<std::string>& testDeviceIds() const { return testDeviceIds_; }
    bool hasSdkKey() const { return !sdkKey_.empty(); }
    // The initialised event follows after the initialise latency; asking again once
    // initialised reports it again, asking while initialising changes nothing.
    void Initialise();
    InitState initState() const { return initState_; }
    bool IsInitialised() const { return initState_ == InitState::Initialised; }

    // --- events ---
    AdEvents& Interstitials() { return interstitialEvents_; }
    RewardedAdEvents& Rewarded() { return rewardedEvents_; }

    // --- loading: a loaded or load-failed event follows ---
    // A load for a unit already loading is answered by the load in flight; for a ready unit it
    // reports loaded again; during its own show it starts when the show ends.
    void LoadInterstitial(std::string_view unitId) { Load(AdFormat::Interstitial, unitId); }
    void LoadRewardedAd(std::string_view unitId) { Load(AdFormat::Rewarded, unitId); }
    bool IsInterstitialReady(std::string_view unitId) const {
        return IsReady(AdFormat::Interstitial, unitId);
    }
    bool IsRewardedAdReady(std::string_view unitId) const { return IsReady(AdFormat::Rewarded, unitId); }
    AdUnitState UnitState(std::string_view unitId) const;  // Idle for an unknown unit

    // --- showing: displayed (then hidden when it closes) or display failed ---
    void ShowInterstitial(std::string_view unitId, std::string_view placement = {},
                          std::string_view customData = {}) {
        Show(AdFormat::Interstitial, unitId, placement, customData);
    }
    void ShowRewardedAd(std::string_view unitId, std::string_view placement = {},
                        std::string_view customData = {}) {
        Show(AdFormat::Rewarded, unitId, placement, customData);
    }
    // What the overlay draws; empty when no advert is on screen.
    std::optional<AdShowState> CurrentShow() const;
    bool IsShowing() const { return show_.has_value(); }
    // The player closed the advert: a rewarded video closed before the end grants nothing.
    // False when nothing is showing.
    bool Close();
    // The player tapped the advert. False when nothing is showing.
    bool Click();

    // Advances the network's real-time clock and delivers the events due. Negative or
    // non-finite steps are refused (logged).
    void Tick(double realSeconds);
    double now() const { return now_; }
    size_t pendingEventCount() const { return queue_.size(); }

private:
    struct Unit {
        std::string id;
        AdFormat format = AdFormat::Interstitial;
        AdUnitState state = AdUnitState::Idle;
        double loadDue = 0;
        uint64_t loadOrder = 0;  // breaks ties between loads due at the same moment
        bool loadFills = false;  // drawn at the request so draws follow request order
        bool loadAfterShow = false;
    };
    struct ActiveShow {
        std::string unitId;
        AdFormat format = AdFormat::Interstitial;
        std::string placement;
        std::string customData;
        double start = 0;
        double duration = 0;
        bool rewardDone = false;
    };

    static AdSettings Sanitised(const AdSettings& s);
    void Load(AdFormat format, std::string_view unitId);
    bool IsReady(AdFormat format, std::string_view unitId) const;
    void Show(AdFormat format, std::string_view unitId, std::string_view placement,
              std::string_view customData);
    void StartLoad(Unit& unit);
    void CompleteLoad(Unit& unit);
    void EndShow(bool byPlayer);
    AdEvents& EventsOf(AdFormat format);
    AdInfo InfoFor(const Unit& unit) const;
    AdInfo InfoFor(const ActiveShow& show) const;
    void Queue(std::function<void()> event) { queue_.push_back(std::move(event)); }
    void RunDue();
    void Deliver();

    AdSettings settings_;
    std::mt19937_64 fillRandom_;
    std::string sdkKey_;
    std::vector<std::string> testDeviceIds_;
    InitState initState_ = InitState::NotStarted;
    double initDue_ = 0;

    AdHandlerList<const AdSdkConfiguration&> initialised_;
    AdEvents interstitialEvents_;
    RewardedAdEvents rewardedEvents_;

    std::unordered_map<std::string, Unit> units_;
    std::optional<ActiveShow> show_;
    std::deque<std::function<void()>> queue_;
    double now_ = 0;
    uint64_t nextLoadOrder_ = 0;
    uint64_t generation_ = 0;  // bumped by Reset so a delivery in progress stops
    bool ticking_ = false;
};

}  // namespace platform
