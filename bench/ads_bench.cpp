// The simulated advert network's per-frame tick: every frame pays it, so with nothing pending
// (initialised, both units loaded, no advert on screen) it must cost next to nothing.
#include <benchmark/benchmark.h>

#include "platform/ads/ad_network.h"
#include "platform/core/log.h"

namespace {

using platform::AdNetwork;

void BM_AdTickNothingPending(benchmark::State& state) {
    platform::SetLogEcho(false);
    AdNetwork net;
    net.Interstitials().loaded.Add([](const std::string&, const platform::AdInfo&) {});
    net.Rewarded().receivedReward.Add([](const std::string&, const platform::AdReward&, const platform::AdInfo&) {});
    net.SetSdkKey("bench-key");
    net.Initialise();
    net.LoadInterstitial("bench-interstitial");
    net.LoadRewardedAd("bench-rewarded");
    for (int i = 0; i < 120; ++i) net.Tick(1.0 / 60.0);  // everything delivered
    if (!net.IsInterstitialReady("bench-interstitial") || net.pendingEventCount() != 0)
        return state.SkipWithError("the network did not settle");
    for (auto _ : state) {
        net.Tick(1.0 / 60.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdTickNothingPending);

}  // namespace
