/*
 * Checks the order in which a handler list calls its handlers, and what happens when handlers
 * change the list while it is being raised. The tests fill a list of int handlers, raise it and
 * compare what the handlers recorded with the expected calls. Add returns a token that Remove
 * takes back, and 0 is the token for a handler that was not accepted.
 */
#include "platform/ads/ad_handler_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using List = AdHandlerList<int>;

TEST(AdHandlerList, RaisesInAddOrderAndRemovesByToken) {
    List list;
    std::vector<std::string> calls;
    const AdHandlerToken a = list.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    const AdHandlerToken b = list.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    list.Add([&](int v) { calls.push_back("c" + std::to_string(v)); });
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    list.Raise(1);
    EXPECT_TRUE(list.Remove(b));
    EXPECT_FALSE(list.Remove(b));  // already gone
    EXPECT_FALSE(list.Remove(0));
    list.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
    EXPECT_EQ(list.Count(), 2u);
}

TEST(AdHandlerList, EmptyHandlerIsRefused) {
    List list;
    EXPECT_EQ(list.Add(nullptr), 0u);
    EXPECT_TRUE(list.Empty());
    list.Raise(1);  // nothing to call, nothing to crash
}

TEST(AdHandlerList, ChangesDuringRaiseApplyToLaterRaises) {
    List list;
    std::vector<std::string> calls;
    // Declared before the lambdas that capture them by reference: each handler reads the token
    // during the raise, after Add has assigned it.
    AdHandlerToken self = 0, victim = 0;
    list.Add([&](int) {
        calls.push_back("adder");
        // The first raise goes from 4 handlers to 5, then self and victim leave, so the second
        // raise starts with 3. The adder therefore adds another handler there, which again waits
        // and is missing from the expected calls.
        if (list.Count() < 5) list.Add([&](int) { calls.push_back("added"); });
    });
    self = list.Add([&](int) {
        calls.push_back("self");
        list.Remove(self);
    });
    list.Add([&](int) {
        calls.push_back("killer");
        list.Remove(victim);
    });
    victim = list.Add([&](int) { calls.push_back("victim"); });

    list.Raise(0);
    // The handler added during the raise waits; the removed one is skipped at once.
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "self", "killer"}));
    calls.clear();
    list.Raise(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "killer", "added"}));
}

TEST(AdHandlerList, ClearDuringRaiseStopsTheRest) {
    List list;
    int later = 0;
    list.Add([&](int) { list.Clear(); });
    list.Add([&](int) { ++later; });
    list.Raise(0);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(list.Empty());
    list.Add([&](int) { ++later; });
    list.Raise(0);
    EXPECT_EQ(later, 1);
}

TEST(AdHandlerList, NestedRaiseSeesTheSameHandlers) {
    List list;
    std::vector<int> seen;
    list.Add([&](int v) {
        seen.push_back(v);
        // The value shrinks with each nested raise, so the recursion ends at 0.
        if (v > 0) list.Raise(v - 1);
    });
    list.Raise(2);
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 0}));
}

}  // namespace
}  // namespace platform
