// Action lists that run action lists: chains run in full, while a list that runs itself or fans
// out without end is cut off with one warning instead of overflowing the stack or hanging.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

using namespace platform;

namespace {

// Runs its list when fired, as a button runs its click list.
struct Relay : Behaviour {
    ActionList then;
    int fired = 0;
    void Fire() {
        ++fired;
        then.Run(node());
    }
};

Action FireOn(const std::string& target) {
    Action a;
    a.target = target;
    a.component = "Test.Relay";
    a.call = "Fire";
    return a;
}

TEST(ActionLists, ChainsRunInFullButSelfRunsAndEndlessFanOutsStop) {
    Registry::Global().Type<Relay>("Test.Relay").Op("Fire", &Relay::Fire);
    SetLogEcho(false);
    struct Case {
        const char* name;
        int relays;      // /R0 ... each firing the next
        int callsEach;   // how often each fires the next
        bool selfLoop;   // the last one fires itself
        int firstFired;  // how often /R0 ends up fired
        long minTotal, maxTotal;
        size_t warnings;
    } cases[] = {
        {"chain", 5, 1, false, 1, 5, 5, 0},
        // The call that comes round again still runs once; its list does not run inside itself.
        {"fires itself", 1, 1, true, 2, 2, 2, 1},
        {"chain ending in itself", 4, 1, true, 1, 5, 5, 1},
        // 2^40 calls if nothing stopped it.
        {"doubling fan-out", 40, 2, false, 1, 1000, 10001, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        std::vector<Relay*> relays;
        for (int i = 0; i < c.relays; ++i)
            relays.push_back(engine.CreateNode("R" + std::to_string(i))->AddComponent<Relay>());
        for (int i = 0; i + 1 < c.relays; ++i)
            for (int k = 0; k < c.callsEach; ++k)
                relays[i]->then.actions.push_back(FireOn("/R" + std::to_string(i + 1)));
        if (c.selfLoop) relays.back()->then.actions.push_back(FireOn("/R" + std::to_string(c.relays - 1)));
        LogCapture log;
        relays[0]->Fire();
        long total = 0;
        for (Relay* r : relays) total += r->fired;
        EXPECT_EQ(relays[0]->fired, c.firstFired);
        EXPECT_GE(total, c.minTotal);
        EXPECT_LE(total, c.maxTotal);
        EXPECT_EQ(log.Count("Action lists:"), c.warnings);
        // The next run starts with a fresh allowance.
        if (c.warnings == 0) {
            relays[0]->Fire();
            EXPECT_EQ(relays.back()->fired, 2);
        }
    }
    SetLogEcho(true);
}

}  // namespace
