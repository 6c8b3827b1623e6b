// The panes the race levels ship with: built hidden when their level opens, broken by the car
// that drives into them, their splinters frozen and then gone on the level's timings.
#include <gtest/gtest.h>

#include "integration/content_fixture.h"
#include "platform/physics/rigid_body.h"
#include "race/GameManager.h"
#include "tools/BreakGlass.h"

namespace contenttest {
namespace {

using VelmorGameSet::BreakGlass;

class RaceGlass : public ContentTest {};

int Count(const BreakGlass& g, bool withBody) {
    int n = 0;
    for (const auto& r : g.splinters)
        if (Node* s = r.get()) n += !withBody || s->GetComponent<RigidBody>() != nullptr;
    return n;
}

TEST_F(RaceGlass, TheCarBreaksThePaneAndItsSplintersGoOnTime) {
    ASSERT_TRUE(OpenRace(0, 1, 0));
    ASSERT_GE(RunUntil([] { return VelmorGameSet::GameManager::Instance.get() != nullptr; }, 60), 0);
    Node* pane = At("/lvlsData/Level0/GlassGate");
    ASSERT_NE(pane, nullptr);
    auto* glass = pane->GetComponent<BreakGlass>();
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->splinters.size(), 50u);
    EXPECT_FALSE(glass->splinterParent->activeSelf());
    // Only the opened level builds its pane.
    auto* other = At("/lvlsData/Level1/GlassGate")->GetComponent<BreakGlass>();
    EXPECT_TRUE(other->splinters.empty());

    engine->RunFor(5.0);
    EXPECT_FALSE(glass->isBroken);
    Node* car = VelmorGameSet::GameManager::Instance->GetPlayer();
    ASSERT_NE(car, nullptr);
    // The car held at the start is put where the pane stands: it is inside the pane's volume.
    car->SetPosition(pane->position());
    ASSERT_GE(RunUntil([glass] { return glass->isBroken; }, 120), 0)
        << "quit " << Application::quitRequested() << " car at " << car->position().z << " pane at "
        << pane->position().z;
    EXPECT_TRUE(glass->splinterParent->activeSelf());
    EXPECT_EQ(Count(*glass, true), 50);

    engine->RunFor(4.2);  // the level's pieces freeze after 4 s ...
    EXPECT_EQ(Count(*glass, true), 0);
    EXPECT_EQ(Count(*glass, false), 50);
    engine->RunFor(4.0);  // ... and are gone after 8 s
    EXPECT_EQ(Count(*glass, false), 0);
}

}  // namespace
}  // namespace contenttest
