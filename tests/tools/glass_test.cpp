// Breakable glass: the jittered grid of splinters, precalculated or built at the break, their
// push and spin, their timers, the checks on a pane's settings, and a body driving into a pane.
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/content/content.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "race/OnEvent.h"
#include "tools/BreakGlass.h"
#include "tools_fixture.h"

namespace toolstest {
namespace {

using namespace platform;
using VelmorGameSet::BreakGlass;

// What MakePane copies onto a pane. The defaults describe an upright pane that is baked ahead,
// spins its pieces, strips their physics 5 s after the break and keeps the pieces themselves,
// since a time of 0 sets no removal timer.
struct PaneSettings {
    bool preCalculate = true;
    bool addTorques = true;
    float destroyPhysicsTime = 5.0f;
    float destroySplintersTime = 0.0f;
    int layer = 8;
    Vec3 position{0, 2, 10};
    Vec3 euler{0, 0, 0};
    // Twice as wide as high, so a baked x of 0.5 ends up 1 unit from the pane's middle while y
    // stays unscaled.
    Vec3 scale{2, 1, 1};
};

// Adds a pane builder and splinter counters to the tools' engine. Seeding and gravity are set
// after the base SetUp, which creates the engine they act on.
class Glass : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        // Seeding restarts the glass generator as well, so each test bakes from the same first
        // draw whatever ran before it in the process.
        Random::Seed(7);
        // Without gravity, any splinter speed a test measures comes from the break itself.
        engine->System<PhysicsWorld>().SetGravity(Vec3(0));
    }

    // Creates a pane with its renderer, trigger, sound source and glass. The glass goes on last,
    // because attaching it runs OnCreate, which bakes the splinters and copies the look of the
    // renderer already there.
    BreakGlass* MakePane(const PaneSettings& s, Node* parent = nullptr) {
        Node* pane = engine->CreateNode("Pane", parent);
        pane->SetLocalPosition(s.position);
        pane->SetLocalEulerAngles(s.euler);
        pane->SetLocalScale(s.scale);
        auto* r = pane->AddComponent<MeshRenderer>();
        r->primitive = "Box";
        r->size = Vec3(1, 1, 0.02f);
        // A trigger lets a body pass into the pane and report the entry.
        pane->AddComponent<BoxCollider>()->isTrigger = true;
        pane->AddComponent<AudioSource>()->playOnEnable = false;
        auto glass = std::make_unique<BreakGlass>();
        // Switched off before it is attached, since enabling the component is what breaks the
        // pane. Settings also have to be in place by then, as OnCreate reads them.
        glass->SetEnabled(false);
        glass->preCalculate = s.preCalculate;
        glass->addTorques = s.addTorques;
        glass->destroyPhysicsTime = s.destroyPhysicsTime;
        glass->destroySplintersTime = s.destroySplintersTime;
        glass->layer = s.layer;
        glass->breakingSound = "click";
        // The node takes ownership below; this pointer is valid as long as the component lives
        // there.
        BreakGlass* raw = glass.get();
        pane->AttachComponent(std::move(glass));
        return raw;
    }

    // The list keeps its entries after nodes are destroyed and their references read as null, so
    // its size alone does not tell how many pieces are left.
    static std::vector<Node*> Live(const BreakGlass& g) {
        std::vector<Node*> out;
        for (const auto& r : g.splinters)
            if (Node* n = r.get()) out.push_back(n);
        return out;
    }
    // Counts pieces that still have physics; a piece stripped of its body still counts as live.
    static int WithBodies(const BreakGlass& g) {
        int n = 0;
        for (Node* s : Live(g)) n += s->GetComponent<RigidBody>() != nullptr;
        return n;
    }
};

TEST_F(Glass, DefaultPaneIsBuiltHiddenThenRevealedPushedAndSpun) {
    BreakGlass* g = MakePane({});
    Node* pane = g->node();
    // A grid of 5 x 5 cells has 6 x 6 = 36 corner points, and two triangles per cell make 50
    // splinters.
    ASSERT_EQ(g->vertices.size(), 36u);
    ASSERT_EQ(g->splinters.size(), 50u);
    EXPECT_TRUE(g->allreadyCalculated);
    Node* parent = g->splinterParent.get();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->name(), "Splinters");
    EXPECT_EQ(parent->parent(), pane);
    EXPECT_FALSE(parent->activeSelf());
    for (const Vec3& v : g->vertices) {
        // Every grid point moves by at most one cell from its place in the unit square.
        EXPECT_LE(std::fabs(v.x), 0.5f + 0.2f + 1e-5f);
        // Half the unit square plus one cell of 1/5, the largest shift bakeVertices can add.
        EXPECT_LE(std::fabs(v.y), 0.5f + 0.2f + 1e-5f);
        EXPECT_EQ(v.z, 0.0f);
    }
    for (Node* s : Live(*g)) {
        EXPECT_EQ(s->name(), "Glass Splinter");
        EXPECT_EQ(s->parent(), parent);
        EXPECT_EQ(s->layer(), 8);
        // Laid on the pane: its first corner, scaled by the pane, about the pane's position.
        EXPECT_NEAR(s->position().z, 10.0f, 1e-4f);
        // The widest baked x, 0.7, times the pane's x scale of 2.
        EXPECT_LE(std::fabs(s->position().x), 2.0f * 0.7f + 1e-4f);
    }
    // Baking alone must not break the pane, however many frames pass before it is enabled.
    Frames(3);
    EXPECT_FALSE(g->isBroken);

    g->SetEnabled(true);
    EXPECT_TRUE(g->isBroken);
    EXPECT_TRUE(parent->activeSelf());
    EXPECT_EQ(pane->GetComponent<BoxCollider>(), nullptr);
    EXPECT_EQ(pane->GetComponent<MeshRenderer>(), nullptr);
    // The pieces overlap along their jittered edges, so their layer has to ignore itself or they
    // would shove one another.
    EXPECT_TRUE(engine->System<PhysicsWorld>().GetIgnoreLayerCollision(8, 8));
    EXPECT_TRUE(pane->GetComponent<AudioSource>()->IsPlaying());
    Frames(2);
    // Push and spin are random and may come out near zero for a piece, so the test asks for 48 of
    // the 50 rather than all.
    int moving = 0, spinning = 0;
    for (Node* s : Live(*g)) {
        auto* body = s->GetComponent<RigidBody>();
        ASSERT_NE(body, nullptr);
        moving += glm::length(body->velocity()) > 0.5f;
        spinning += glm::length(body->angularVelocity()) > 0.01f;
    }
    EXPECT_GE(moving, 48);  // pushed by up to 1000 N a side
    EXPECT_GE(spinning, 48);
}

// With no baking ahead, the break makes the pieces itself and takes the other placement path:
// scene roots instead of children of the holder node.
TEST_F(Glass, WithoutPrecalculationTheBreakBuildsSpinningSplintersAtTheRoot) {
    PaneSettings s;
    s.preCalculate = false;
    BreakGlass* g = MakePane(s);
    EXPECT_TRUE(g->splinters.empty());
    g->SetEnabled(true);
    ASSERT_EQ(g->splinters.size(), 50u);
    ASSERT_NE(g->splinterParent.get(), nullptr);
    // The holder is created on this path too but stays empty.
    EXPECT_EQ(g->splinterParent->childCount(), 0);
    Frames(2);
    for (Node* sp : Live(*g)) {
        EXPECT_EQ(sp->parent(), nullptr);
        auto* body = sp->GetComponent<RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_LT(glm::length(body->velocity()), 0.05f);  // spun, never pushed
    }
}

TEST_F(Glass, BreakingAgainPlaysTheSoundAndGivesTheSameSplinters) {
    BreakGlass* g = MakePane({});
    // Calling breakWindow directly does the same as enabling the component and hands back the
    // pieces.
    const auto first = g->breakWindow();
    Frames(2);
    std::vector<Vec3> speeds;
    for (Node* s : first) speeds.push_back(s->GetComponent<RigidBody>()->velocity());
    // Silenced first, so that a playing source afterwards can only come from the second call.
    g->node()->GetComponent<AudioSource>()->Stop();
    const auto again = g->breakWindow();
    EXPECT_EQ(again, first);
    EXPECT_TRUE(g->node()->GetComponent<AudioSource>()->IsPlaying());
    Frames(1);
    // Velocities are compared piece by piece as vectors, so a second random push would show even
    // if it left the speed alike.
    for (size_t i = 0; i < first.size(); ++i)  // no new push
        EXPECT_NEAR(glm::length(first[i]->GetComponent<RigidBody>()->velocity() - speeds[i]), 0.0f, 0.05f);
}

// The panes follow the run's seeding, not only its value: a game set up again with the same seed
// (the next test or benchmark in the process) bakes the panes the first one did.
TEST_F(Glass, SeedingTheRunAgainBakesThePanesAgain) {
    const std::vector<Vec3> first = MakePane({})->vertices;
    // Baking draws four numbers for each of the 36 points, 144 a pane, so this pane starts at the
    // 145th draw after seeding.
    const std::vector<Vec3> next = MakePane({})->vertices;
    EXPECT_NE(next, first);  // the draws go on from pane to pane
    Random::Seed(7);         // the seed the fixture gave
    EXPECT_EQ(MakePane({})->vertices, first);
    // The second pane matches as well only because the one before it used up the same 144 draws;
    // the order of creation matters.
    EXPECT_EQ(MakePane({})->vertices, next);
    Random::Seed(8);
    EXPECT_NE(MakePane({})->vertices, first);
}

// Checks the pieces 6 s and 12 s after the break, on either side of the 10 s removal and past the
// 5 s physics timer. In the second case that means 50 pieces without bodies, then none.
TEST_F(Glass, TimersRunFromTheBreak) {
    struct Case {
        const char* name;
        // Seconds from the break; 0 means the timer is not set.
        float physics, removal;
        int bodiesAt6, splintersAt6, splintersAt12;
    };
    const Case cases[] = {
        {"physics 5, kept", 5, 0, 0, 50, 50},
        {"physics 5, removed at 10", 5, 10, 0, 50, 0},
        {"physics kept", 0, 0, 50, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneSettings s;
        s.destroyPhysicsTime = c.physics;
        s.destroySplintersTime = c.removal;
        BreakGlass* g = MakePane(s);
        const Ref<Node> pane = g->node();
        engine->RunFor(8.0);  // long after creation: the pieces still come loose with their physics
        g->SetEnabled(true);
        EXPECT_EQ(WithBodies(*g), 50);
        engine->RunFor(6.0);
        EXPECT_EQ(WithBodies(*g), c.bodiesAt6);
        EXPECT_EQ(static_cast<int>(Live(*g).size()), c.splintersAt6);
        // With the default settings the collider goes together with the body; where the physics is
        // kept there is nothing to check.
        if (c.physics > 0) {
            for (Node* sp : Live(*g)) EXPECT_EQ(sp->GetComponent<MeshCollider>(), nullptr);
        }
        engine->RunFor(6.0);
        EXPECT_EQ(static_cast<int>(Live(*g).size()), c.splintersAt12);
        // The hidden holder and its pieces hang under the pane, so they go with it and the next
        // case starts in a clear scene.
        Engine::Destroy(pane.get());
        Frames(1);
    }
}

// The same limits are enforced twice: when a scene file is read, and in OnCreate for values set in
// code.
TEST_F(Glass, BadSettingsAreRefusedAtLoadAndInCode) {
    struct Case {
        const char* field;
        const char* value;
        const char* expected;
    };
    // 256 is the bit mask of layer 8 (1 << 8), an easy mix-up with the layer number the field
    // wants.
    const Case cases[] = {{"layer", "256", "a layer number from 0 to 31"},
                          {"layer", "-1", "a layer number from 0 to 31"},
                          {"partsX", "0", "at least 1"},
                          {"partsY", "-3", "at least 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        const std::string text =
            std::string(R"({ "name": "S", "nodes": [ { "name": "Pane", "components": [ )") +
            R"({ "type": "BreakGlass", "enabled": false, ")" + c.field + "\": " + c.value + " } ] } ] }";
        std::vector<std::unique_ptr<Node>> roots;
        std::string error;
        EXPECT_FALSE(BuildScene(text, "scenes/S.json", roots, error));
        // The message has to lead to the mistake: which file, which field and what was expected
        // there.
        EXPECT_NE(error.find("scenes/S.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // A refused scene hands over no half-built nodes.
        EXPECT_TRUE(roots.empty());
    }

    // A pane made in code with a bad count says so and never breaks.
    Node* pane = engine->CreateNode("BadPane");
    auto glass = std::make_unique<BreakGlass>();
    glass->SetEnabled(false);
    // Set directly on the component, this value passes no loader, so OnCreate is what catches it.
    glass->partsY = 0;
    BreakGlass* g = glass.get();
    pane->AttachComponent(std::move(glass));
    EXPECT_TRUE(Logged("BreakGlass on BadPane"));
    // A refused pane returns before the sound and the break, so it stays unbroken for good.
    EXPECT_TRUE(g->breakWindow().empty());
    EXPECT_FALSE(g->isBroken);
}

TEST_F(Glass, ATurnedPaneLaysItsSplintersAlongItsFaceAndATiltedOneWarns) {
    PaneSettings s;
    s.euler = Vec3(0, 90, 0);
    s.position = Vec3(5, 1, 0);
    BreakGlass* g = MakePane(s);
    EXPECT_FALSE(Logged("must not be rotated"));
    // Every piece keeps the pane's x of 5, since the whole width of the pane now lies along z.
    for (Node* sp : Live(*g)) {
        // Turned a quarter about up: the pane's local x runs along world z.
        EXPECT_NEAR(sp->position().x, 5.0f, 1e-3f);
        EXPECT_NEAR(sp->eulerAngles().y, 90.0f, 1e-2f);
    }
    PaneSettings tilted;
    // Ten degrees about x is far over the rounding allowance, so the warning comes at creation;
    // the pane is baked all the same.
    tilted.euler = Vec3(10, 0, 0);
    MakePane(tilted);
    EXPECT_TRUE(Logged("Warning: Window must not be rotated around x and z!"));
}

// The whole chain: the body enters the trigger, the relay sets the glass component's enabled
// field, and OnEnable breaks the pane.
TEST_F(Glass, ABodyDrivingIntoThePaneBreaksItThroughItsRelay) {
    BreakGlass* g = MakePane({});
    Node* pane = g->node();
    auto* relay = pane->AddComponent<VelmorGameSet::OnEvent>();
    relay->onEnterActions.actions.push_back(Action{"", "BreakGlass", "enabled", ActionArg(true)});

    Node* car = engine->CreateNode("Car");
    car->SetPosition(Vec3(0, 2, 0));
    // Four units long and centred on z = 0, so the front starts at z = 2.
    car->AddComponent<BoxCollider>()->size = Vec3(1.8f, 1.2f, 4.0f);
    auto* body = car->AddComponent<RigidBody>();
    body->mass = 1200;
    body->SetVelocity(Vec3(0, 0, 15));
    // At 15 units a second the front is at 2 + 4.5 = 6.5, still short of the pane at z = 10. It
    // arrives after about 8 / 15 = 0.53 s, well within the next second.
    engine->RunFor(0.3);
    EXPECT_FALSE(g->isBroken);
    engine->RunFor(1.0);
    EXPECT_TRUE(g->isBroken);
    EXPECT_TRUE(g->splinterParent->activeSelf());
    EXPECT_EQ(Live(*g).size(), 50u);
}

}  // namespace
}  // namespace toolstest
