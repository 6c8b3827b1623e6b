/*
 * Simulates an advert network on the machine, with time that moves only in Tick. Requests such as
 * Load, Show and Close change state at once, while their results are queued as events. Tick adds
 * the elapsed time, RunDue settles what has come due, and Deliver then calls the handlers. A unit
 * goes from Idle through Loading to Ready and Showing and back to Idle, and show_ holds the one
 * advert on screen across both formats. Handlers may call back into the network, as the events
 * they cause wait for a later Tick.
 */
#include "platform/ads/ad_network.h"

#include <cmath>
#include <utility>

#include "platform/core/log.h"

namespace platform {

namespace {

std::string Quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// Replaces a duration-like value that is negative or not a number.
double NonNegative(double value, double fallback, const char* name) {
    if (std::isfinite(value) && value >= 0) return value;
    LogWarning(std::string("Ads: setting ") + name + " must be a finite value >= 0; using " +
               std::to_string(fallback));
    return fallback;
}

}  // namespace

void AdEvents::Clear() {
    loaded.Clear();
    loadFailed.Clear();
    displayed.Clear();
    displayFailed.Clear();
    clicked.Clear();
    hidden.Clear();
    revenuePaid.Clear();
}

void RewardedAdEvents::Clear() {
    AdEvents::Clear();
    receivedReward.Clear();
}

// fillRandom_ is seeded from settings_, so settings_ has to be declared first in the class:
// members are built in declaration order, not in the order written here.
AdNetwork::AdNetwork(const AdSettings& settings)
    : settings_(Sanitised(settings)), fillRandom_(settings_.fillSeed) {}

AdNetwork& AdNetwork::Instance() {
    static AdNetwork instance;
    return instance;
}

void AdNetwork::ResetInstance(const AdSettings& settings) {
    Instance().Reset(settings);
}

// Puts the network back to its start, even when called by a handler. ticking_ is left alone,
// because the running Tick still has to clear it. Cleared handler lists keep their token counter,
// so an old token can't remove a handler added later.
void AdNetwork::Reset(const AdSettings& settings) {
    settings_ = Sanitised(settings);
    fillRandom_.seed(settings_.fillSeed);
    sdkKey_.clear();
    testDeviceIds_.clear();
    initState_ = InitState::NotStarted;
    initDue_ = 0;
    initialised_.Clear();
    interstitialEvents_.Clear();
    rewardedEvents_.Clear();
    units_.clear();
    show_.reset();
    queue_.clear();
    now_ = 0;
    nextLoadOrder_ = 0;
    ++generation_;
}

AdSettings AdNetwork::Sanitised(const AdSettings& s) {
    const AdSettings defaults;
    AdSettings out = s;
    out.initialiseLatency = NonNegative(s.initialiseLatency, defaults.initialiseLatency, "initialiseLatency");
    out.loadLatency = NonNegative(s.loadLatency, defaults.loadLatency, "loadLatency");
    out.interstitialDuration =
        NonNegative(s.interstitialDuration, defaults.interstitialDuration, "interstitialDuration");
    out.rewardedDuration = NonNegative(s.rewardedDuration, defaults.rewardedDuration, "rewardedDuration");
    out.interstitialRevenue = NonNegative(s.interstitialRevenue, 0, "interstitialRevenue");
    out.rewardedRevenue = NonNegative(s.rewardedRevenue, 0, "rewardedRevenue");
    // NaN is tested first since both comparisons below are false for it and it would slip through.
    // Otherwise 1.5 becomes 1 and -0.2 becomes 0.
    if (std::isnan(s.fillRate)) {
        LogWarning("Ads: setting fillRate is not a number; using 1");
        out.fillRate = 1;
    } else if (s.fillRate < 0 || s.fillRate > 1) {
        out.fillRate = s.fillRate < 0 ? 0 : 1;
        LogWarning("Ads: setting fillRate must lie in 0..1; using " + std::to_string(out.fillRate));
    }
    if (s.rewardAmount < 0) {
        LogWarning("Ads: setting rewardAmount must be >= 0; using 0");
        out.rewardAmount = 0;
    }
    return out;
}

// Affects what starts from now on: a running load keeps its due time and its drawn result, and an
// advert on screen keeps its duration. The reward and autoClose are the exception, as RunDue reads
// them when the advert ends. Reseeding also restarts the sequence of fill draws.
void AdNetwork::SetSettings(const AdSettings& settings) {
    settings_ = Sanitised(settings);
    fillRandom_.seed(settings_.fillSeed);
}

void AdNetwork::SetSdkKey(std::string_view key) {
    sdkKey_ = std::string(key);
    // The key is an account secret: its length is enough for the log.
    if (sdkKey_.empty())
        LogWarning("Ads: empty SDK key");
    else
        Log("Ads: SDK key set (" + std::to_string(sdkKey_.size()) + " characters)");
}

void AdNetwork::SetTestDeviceIds(std::vector<std::string> ids) {
    testDeviceIds_ = std::move(ids);
    Log("Ads: " + std::to_string(testDeviceIds_.size()) + " test device(s) set");
}

void AdNetwork::Initialise() {
    switch (initState_) {
        case InitState::Initialising:
            Log("Ads: initialise asked again while initialising");
            return;
        case InitState::Initialised: {
            Log("Ads: initialise asked again; reporting initialised");
            AdSdkConfiguration config{!testDeviceIds_.empty()};
            // The answer is queued, so a caller that adds its handler after this call but before
            // the next delivery still gets it. config is a copy taken now.
            Queue([this, config] { initialised_.Raise(config); });
            return;
        }
        case InitState::NotStarted:
            break;
    }
    // Nothing is checked against an account here, so a missing key only earns a warning.
    if (sdkKey_.empty()) LogWarning("Ads: initialising without an SDK key");
    initState_ = InitState::Initialising;
    initDue_ = now_ + settings_.initialiseLatency;
    Log("Ads: initialising");
}

// Gives access to the events both formats share. receivedReward belongs to rewarded units alone,
// so RunDue raises it on rewardedEvents_ directly.
AdEvents& AdNetwork::EventsOf(AdFormat format) {
    return format == AdFormat::Rewarded ? static_cast<AdEvents&>(rewardedEvents_) : interstitialEvents_;
}

AdInfo AdNetwork::InfoFor(const Unit& unit) const {
    AdInfo info;
    info.unitId = unit.id;
    info.format = unit.format;
    return info;
}

AdInfo AdNetwork::InfoFor(const ActiveShow& show) const {
    AdInfo info;
    info.unitId = show.unitId;
    info.format = show.format;
    info.placement = show.placement;
    info.customData = show.customData;
    return info;
}

void AdNetwork::Load(AdFormat format, std::string_view unitId) {
    const std::string id(unitId);
    auto fail = [&](AdErrorCode code, std::string message) {
        LogWarning("Ads: " + std::string(AdFormatName(format)) + " load " + Quoted(id) +
                   " failed: " + message);
        AdError error{code, std::move(message)};
        // Captures the id string, not the string_view: the caller's text may be gone when the
        // event is delivered.
        Queue([this, format, id, error] { EventsOf(format).loadFailed.Raise(id, error); });
    };
    if (id.empty()) return fail(AdErrorCode::InvalidUnit, "empty unit id");
    if (initState_ == InitState::NotStarted)
        return fail(AdErrorCode::NotInitialised, "Initialise() was not called");

    // The first accepted request fixes a unit's format until Reset; later requests for the other
    // format fail below. Empty ids and calls before Initialise return earlier and create no unit.
    auto it = units_.find(id);
    if (it == units_.end()) {
        Unit unit;
        unit.id = id;
        unit.format = format;
        it = units_.emplace(id, std::move(unit)).first;
    }
    Unit& unit = it->second;
    if (unit.format != format)
        return fail(AdErrorCode::FormatMismatch,
                    std::string("unit is a ") + AdFormatName(unit.format) + " unit");

    switch (unit.state) {
        case AdUnitState::Idle:
            StartLoad(unit);
            break;
        case AdUnitState::Loading:
            Log("Ads: " + Quoted(id) + " is already loading");
            break;
        case AdUnitState::Ready: {
            Log("Ads: " + Quoted(id) + " is already loaded");
            AdInfo info = InfoFor(unit);
            Queue([this, format, id, info] { EventsOf(format).loaded.Raise(id, info); });
            break;
        }
        case AdUnitState::Showing:
            Log("Ads: " + Quoted(id) + " is showing; loading again when it closes");
            unit.loadAfterShow = true;
            break;
    }
}

void AdNetwork::StartLoad(Unit& unit) {
    unit.state = AdUnitState::Loading;
    unit.loadAfterShow = false;
    // With initialisation due at 2.0 s, a load asked for at 0 s with 0.5 s latency is first due at
    // 0.5 s and then moved to 2.0 s.
    unit.loadDue = now_ + settings_.loadLatency;
    // Nothing can be served before the network is up.
    if (initState_ == InitState::Initialising && unit.loadDue < initDue_) unit.loadDue = initDue_;
    unit.loadOrder = ++nextLoadOrder_;
    // Keeps the top 53 bits of a 64-bit draw, as many as a double holds exactly, and scales them
    // below 1. So fillRate 1 fills each load and 0 fills none. The result is drawn at the request,
    // so for one seed it depends on the order of requests, not on when loads finish.
    const double draw = static_cast<double>(fillRandom_() >> 11) * 0x1.0p-53;  // [0, 1)
    unit.loadFills = draw < settings_.fillRate;
    Log("Ads: loading " + std::string(AdFormatName(unit.format)) + " " + Quoted(unit.id));
}

void AdNetwork::CompleteLoad(Unit& unit) {
    const std::string id = unit.id;
    const AdFormat format = unit.format;
    if (unit.loadFills) {
        // The state changes before the event is delivered, so a loaded handler can call Show
        // straight away.
        unit.state = AdUnitState::Ready;
        Log("Ads: " + std::string(AdFormatName(format)) + " " + Quoted(id) + " loaded");
        AdInfo info = InfoFor(unit);
        Queue([this, format, id, info] { EventsOf(format).loaded.Raise(id, info); });
    } else {
        unit.state = AdUnitState::Idle;
        LogWarning("Ads: " + std::string(AdFormatName(format)) + " " + Quoted(id) + " load failed: no fill");
        AdError error{AdErrorCode::NoFill, "no advert to serve"};
        Queue([this, format, id, error] { EventsOf(format).loadFailed.Raise(id, error); });
    }
}

bool AdNetwork::IsReady(AdFormat format, std::string_view unitId) const {
    auto it = units_.find(std::string(unitId));
    return it != units_.end() && it->second.format == format && it->second.state == AdUnitState::Ready;
}

AdUnitState AdNetwork::UnitState(std::string_view unitId) const {
    auto it = units_.find(std::string(unitId));
    return it == units_.end() ? AdUnitState::Idle : it->second.state;
}

void AdNetwork::Show(AdFormat format, std::string_view unitId, std::string_view placement,
                     std::string_view customData) {
    const std::string id(unitId);
    AdInfo requested;
    requested.unitId = id;
    requested.format = format;
    requested.placement = std::string(placement);
    requested.customData = std::string(customData);
    auto fail = [&](AdErrorCode code, std::string message) {
        LogWarning("Ads: " + std::string(AdFormatName(format)) + " show " + Quoted(id) +
                   " failed: " + message);
        AdError error{code, std::move(message)};
        Queue([this, format, id, error, requested] {
            EventsOf(format).displayFailed.Raise(id, error, requested);
        });
    };
    if (id.empty()) return fail(AdErrorCode::InvalidUnit, "empty unit id");
    // One advert at a time for the whole network, whatever its format; tested before the unit, so
    // this error wins over NotReady.
    if (show_) return fail(AdErrorCode::AlreadyShowing, "another advert is on screen");
    auto it = units_.find(id);
    if (it != units_.end() && it->second.format != format)
        return fail(AdErrorCode::FormatMismatch,
                    std::string("unit is a ") + AdFormatName(it->second.format) + " unit");
    if (it == units_.end() || it->second.state != AdUnitState::Ready)
        return fail(AdErrorCode::NotReady, "no loaded advert");

    it->second.state = AdUnitState::Showing;
    ActiveShow show;
    show.unitId = id;
    show.format = format;
    show.placement = requested.placement;
    show.customData = requested.customData;
    show.start = now_;
    show.duration =
        format == AdFormat::Rewarded ? settings_.rewardedDuration : settings_.interstitialDuration;
    show_ = std::move(show);
    Log("Ads: showing " + std::string(AdFormatName(format)) + " " + Quoted(id));

    AdInfo paid = requested;
    paid.revenue = format == AdFormat::Rewarded ? settings_.rewardedRevenue : settings_.interstitialRevenue;
    // One queued entry raises both, so displayed comes before revenuePaid with no other queued
    // event between them.
    Queue([this, format, id, requested, paid] {
        AdEvents& events = EventsOf(format);
        events.displayed.Raise(id, requested);
        events.revenuePaid.Raise(id, paid);
    });
}

std::optional<AdShowState> AdNetwork::CurrentShow() const {
    if (!show_) return std::nullopt;
    AdShowState state;
    state.format = show_->format;
    state.unitId = show_->unitId;
    state.duration = show_->duration;
    state.elapsed = now_ - show_->start;
    // A 30 s advert started at 10 s and asked about at 45 s has 35 s elapsed and 0 left, not -5.
    state.secondsLeft = state.elapsed >= show_->duration ? 0 : show_->duration - state.elapsed;
    // A rewarded advert counts as watched once RunDue has set rewardDone, so the close button
    // can't appear before the reward is queued; an interstitial can be closed from the first
    // moment.
    state.watchedToEnd = show_->format == AdFormat::Rewarded ? show_->rewardDone : state.secondsLeft <= 0;
    state.closeButtonVisible = show_->format == AdFormat::Interstitial || state.watchedToEnd;
    return state;
}

bool AdNetwork::Close() {
    if (!show_) {
        LogWarning("Ads: close with no advert on screen");
        return false;
    }
    if (show_->format == AdFormat::Rewarded && !show_->rewardDone)
        Log("Ads: rewarded " + Quoted(show_->unitId) + " closed before the end; no reward");
    EndShow(true);
    return true;
}

bool AdNetwork::Click() {
    if (!show_) {
        LogWarning("Ads: click with no advert on screen");
        return false;
    }
    // A real network would open the advertiser's page; this one stays on the machine.
    Log("Ads: " + std::string(AdFormatName(show_->format)) + " " + Quoted(show_->unitId) + " clicked");
    const std::string id = show_->unitId;
    const AdFormat format = show_->format;
    AdInfo info = InfoFor(*show_);
    Queue([this, format, id, info] { EventsOf(format).clicked.Raise(id, info); });
    return true;
}

void AdNetwork::EndShow(bool byPlayer) {
    const std::string id = show_->unitId;
    const AdFormat format = show_->format;
    AdInfo info = InfoFor(*show_);
    show_.reset();
    Log("Ads: " + std::string(AdFormatName(format)) + " " + Quoted(id) +
        (byPlayer ? " closed" : " finished"));
    Queue([this, format, id, info] { EventsOf(format).hidden.Raise(id, info); });
    auto it = units_.find(id);
    if (it == units_.end()) return;
    // Shown means used up: the unit needs a new load before the next show. If a Load came during
    // the show, it begins here, after hidden has been queued.
    it->second.state = AdUnitState::Idle;
    if (it->second.loadAfterShow) StartLoad(it->second);
}

void AdNetwork::RunDue() {
    // Work through what fell due in this step in time order, so one long step gives the same
    // events in the same order as many short ones.
    for (;;) {
        enum class Kind { None, Init, Load, ShowEnd } kind = Kind::None;
        double when = 0;
        Unit* load = nullptr;
        if (initState_ == InitState::Initialising && initDue_ <= now_) {
            kind = Kind::Init;
            when = initDue_;
        }
        for (auto& [id, unit] : units_) {
            if (unit.state != AdUnitState::Loading || unit.loadDue > now_) continue;
            // Strict comparisons settle ties: initialisation goes before a load due at the same
            // moment, and a load before the end of a show. Equal loads go in request order through
            // loadOrder. load is set whenever kind is Load, so it can be dereferenced here.
            if (kind == Kind::None || unit.loadDue < when ||
                (kind == Kind::Load && unit.loadDue == when && unit.loadOrder < load->loadOrder)) {
                kind = Kind::Load;
                when = unit.loadDue;
                load = &unit;
            }
        }
        if (show_) {
            const double end = show_->start + show_->duration;
            // A rewarded show is due once for its reward; after that, and for an interstitial, it
            // comes due only with autoClose. Without autoClose the advert stays until Close, and
            // leaving it out here keeps the loop from picking it forever.
            const bool pending =
                (show_->format == AdFormat::Rewarded && !show_->rewardDone) || settings_.autoClose;
            if (pending && end <= now_ && (kind == Kind::None || end < when)) {
                kind = Kind::ShowEnd;
                when = end;
            }
        }

        switch (kind) {
            case Kind::None:
                return;
            case Kind::Init: {
                initState_ = InitState::Initialised;
                Log("Ads: initialised");
                AdSdkConfiguration config{!testDeviceIds_.empty()};
                Queue([this, config] { initialised_.Raise(config); });
                break;
            }
            case Kind::Load:
                CompleteLoad(*load);
                break;
            case Kind::ShowEnd:
                // The reward is queued before EndShow queues hidden, so a hidden handler can
                // already know whether the reward came.
                if (show_->format == AdFormat::Rewarded && !show_->rewardDone) {
                    show_->rewardDone = true;
                    Log("Ads: rewarded " + Quoted(show_->unitId) + " watched to the end");
                    const std::string id = show_->unitId;
                    AdInfo info = InfoFor(*show_);
                    AdReward reward{settings_.rewardLabel, settings_.rewardAmount};
                    Queue(
                        [this, id, reward, info] { rewardedEvents_.receivedReward.Raise(id, reward, info); });
                }
                if (settings_.autoClose) EndShow(false);
                break;
        }
    }
}

void AdNetwork::Deliver() {
    if (queue_.empty()) return;
    // Events raised by handlers wait for the next step, so a handler that asks again on
    // every failure cannot spin here.
    std::deque<std::function<void()>> batch;
    // After the swap the batch owns its functions, so a handler that calls Reset, which clears
    // queue_, does not destroy the function being run.
    batch.swap(queue_);
    const uint64_t generation = generation_;
    for (auto& event : batch) {
        if (generation_ != generation) return;  // reset by a handler
        event();
    }
}

void AdNetwork::Tick(double realSeconds) {
    // NaN or a negative step would spoil now_, which the due times are compared with. Zero is
    // accepted and delivers queued events without moving time.
    if (!std::isfinite(realSeconds) || realSeconds < 0) {
        LogWarning("Ads: tick of " + std::to_string(realSeconds) + " s refused");
        return;
    }
    if (ticking_) {
        LogWarning("Ads: tick from inside an advert event refused");
        return;
    }
    ticking_ = true;
    now_ += realSeconds;
    RunDue();
    Deliver();
    ticking_ = false;
}

}  // namespace platform
