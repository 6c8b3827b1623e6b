// The AI racer in a race scene: pace from the player's speed, nitro answer, look-ahead, upright,
// the hit sequence, and the finish record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "opponents/AICarController.h"
#include "opponents/MyAI.h"
#include "opponents/MyTimer.h"
#include "opponents/OpponentTypes.h"
#include "platform/audio/audio_source.h"
#include "platform/core/bit_cast.h"
#include "platform/core/registry.h"
#include "platform/path/follower_path.h"
#include "platform/path/path_follower.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "race/MyPlayer.h"
#include "race/race_fixture.h"
#include "state/MyGlobalValues.h"

using namespace platform;
using namespace VelmorGameSet;

namespace {

struct Racer : racetest::RaceTest {
    FollowerPath* path = nullptr;
    Node* finishLine = nullptr;
    RigidBody* player = nullptr;

    void SetUp() override {
        RaceTest::SetUp();
        options.controllers = false;  // the player's car is a plain body the test moves
        options.edit = [](racetest::RaceParts& p) {
            GameplayLevel* lvl = p.levelCfg[0];
            lvl->aiSpeedOffset = 2.5f;
            lvl->nosOffset = 10.0f;
            lvl->minNosDelay = lvl->maxNosDelay = 1;
            lvl->minNosResetDelay = lvl->maxNosResetDelay = 2;
        };
        LoadRace();
        Node* track = engine->CreateNode("Track");
        for (int i = 0; i < 8; ++i)
            track->CreateChild("wp" + std::to_string(i))->SetPosition(Vec3(0, 0, 50.0f * i));
        path = track->AddComponent<FollowerPath>();
        path->closed = false;
        finishLine = engine->CreateNode("Finish");
        finishLine->SetTag("FinishLine");
        finishLine->SetPosition(Vec3(500, 1, 0));
        finishLine->AddComponent<BoxCollider>(Vec3(10, 4, 2))->isTrigger = true;
        player = parts.bodies[0];
        player->constraints = kFreezeNone;
        player->useGravity = false;
    }

    // An opponent: root tagged "AI" with a kinematic body, its collider on a child, a path
    // follower, a nitro effect, two wheels and a ray origin at its nose.
    MyAI* Opponent(const std::string& name, Vec3 at, bool follow = false, bool kinematic = true) {
        auto n = Node::Create(name);
        n->SetTag("AI");
        n->SetPosition(at);
        auto* body = n->AddComponent<RigidBody>();
        body->isKinematic = kinematic;
        body->useGravity = false;
        n->CreateChild("Body")->AddComponent<BoxCollider>(Vec3(2, 1.2f, 4))->center = Vec3(0, 0.6f, 0);
        auto* f = n->AddComponent<PathFollower>();
        f->path = path;
        f->playOnStart = follow;
        f->speed = 7.0f;  // what the content gives it before the start
        auto* audio = n->AddComponent<AudioSource>();
        audio->SetEnabled(false);
        Node* nos = n->CreateChild("Nos");
        nos->SetActive(false);
        auto* ai = n->AddComponent<MyAI>();
        ai->nosEffect = nos;
        for (int w = 0; w < 2; ++w) ai->wheels.push_back(n->CreateChild("Wheel" + std::to_string(w)));
        Node* eye = n->CreateChild("RayOrigin");
        eye->SetLocalPosition(Vec3(0, 0.6f, 2.5f));
        ai->raycastOrigin = eye;
        ai->playerInfo = {name + " driver", name + " car", 0};
        engine->activeScene()->AddRoot(std::move(n));
        return ai;
    }
    static PathFollower* Follower(MyAI* ai) { return ai->node()->GetComponent<PathFollower>(); }
    void Start() {
        GameManager::isRaceStart.Raise();
        Frames(1);
    }
};

TEST_F(Racer, WaitsForTheStartThenPacesOnThePlayersSpeed) {
    MyAI* ai = Opponent("A", Vec3(30, 0, 0));
    Frames(2);
    EXPECT_FLOAT_EQ(Follower(ai)->speed, 7.0f);  // the content's speed until the start
    EXPECT_FALSE(ai->node()->GetComponent<AudioSource>()->enabled());
    Start();
    EXPECT_TRUE(ai->_isRaceStart);
    EXPECT_TRUE(ai->node()->GetComponent<AudioSource>()->enabled());
    EXPECT_FLOAT_EQ(Follower(ai)->speed, 30.0f + 2.5f);  // player still: the floor plus the offset

    player->SetVelocity(Vec3(0, 0, 40));
    Frames(2);
    EXPECT_NEAR(Follower(ai)->speed, 40.0f + 2.5f, 1e-3f);
}

// Difficulty moves the level's pace offset: medium keeps it, easy drops the field behind the
// player and hard puts it ahead, by a multiple of the offset's size.
TEST_F(Racer, DifficultyScalesThePaceOffset) {
    MyAI* ai = Opponent("A", Vec3(30, 0, 0));
    Start();
    player->SetVelocity(Vec3(0, 0, 40));
    const struct {
        int aiCmplx;
        float offset;
    } cases[] = {{1, 2.5f}, {0, -7.5f}, {2, 3.75f}, {-3, -7.5f}, {9, 3.75f}};
    for (auto& c : cases) {
        MyGlobalValues::aiCmplx = c.aiCmplx;
        Frames(1);
        EXPECT_NEAR(Follower(ai)->speed, 40.0f + c.offset, 1e-3f) << "difficulty " << c.aiCmplx;
    }
}

TEST(DifficultyPaceOffset, MediumIsTheLevelsOffsetEasyBehindHardAhead) {
    const struct {
        float level;
        int aiCmplx;
        float offset;
    } cases[] = {{-2, 0, -7.5f}, {-2, 1, -2}, {-2, 2, 3.75f}, {-4, 0, -12}, {-4, 1, -4}, {-4, 2, 6},
                 {0, 0, -7.5f},  {0, 1, 0},   {0, 2, 3.75f},  {3, 0, -9},   {3, 2, 4.5f}};
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(MyAI::DifficultyPaceOffset(c.level, c.aiCmplx), c.offset)
            << c.level << " at " << c.aiCmplx;
}

// The wheels' turn is FromEuler's, bit for bit (zeros' signs too), for any angle a pace can give.
TEST(WheelTurn, IsFromEulersPitchBitForBit) {
    std::vector<float> angles = {0.0f,
                                 -0.0f,
                                 1e-30f,
                                 -1e-30f,
                                 1e-7f,
                                 90.0f,
                                 -90.0f,
                                 180.0f,
                                 -180.0f,
                                 360.0f,
                                 -360.0f,
                                 540.0f,
                                 -720.0f,
                                 1e6f,
                                 -3e7f,
                                 std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    for (float a = -1000.0f; a <= 1000.0f; a += 0.0137f) angles.push_back(a);
    for (float a : {-360.0f, -180.0f, 180.0f, 360.0f}) {
        float b = a;
        for (int i = 0; i < 64; ++i) angles.push_back(b = std::nextafter(b, 0.0f));
    }
    for (float a : angles) {
        const Quat want = math::FromEuler(Vec3(a, 0.0f, 0.0f)), got = MyAI::WheelTurn(a);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << a;
    }
}

TEST_F(Racer, PlayerNitroHalvesThePaceAndTheAnswerAddsItsOwnBurst) {
    MyAI* ai = Opponent("A", Vec3(30, 0, 0));
    Start();
    player->SetVelocity(Vec3(0, 0, 50));
    MyGlobalValues::isNos = true;
    Frames(2);
    EXPECT_NEAR(Follower(ai)->speed, 30.0f + 2.5f, 1e-3f);  // max(25, 30) + offset

    MyPlayer::isNOS.Raise();  // the player fires nitro
    RunFor(0.9);
    EXPECT_FALSE(ai->nosEffect->activeSelf());
    RunFor(0.2);  // 1 s of game time: the answer
    EXPECT_TRUE(ai->nosEffect->activeSelf());
    EXPECT_FLOAT_EQ(ai->_nosFactor, 15.0f);
    EXPECT_NEAR(Follower(ai)->speed, 50.0f + 15.0f + 2.5f, 1e-3f);
    RunFor(2.0);
    EXPECT_FALSE(ai->nosEffect->activeSelf());
    EXPECT_NEAR(Follower(ai)->speed, 30.0f + 2.5f, 1e-3f);
}

TEST_F(Racer, SpinsItsWheelsAndStaysUpright) {
    MyAI* ai = Opponent("A", Vec3(30, 0, 0));
    Start();
    ai->node()->SetEulerAngles(Vec3(5, 40, 20));
    Frames(1);
    const Vec3 e = ai->node()->eulerAngles();
    EXPECT_NEAR(e.x, 5.0f, 1e-3f);
    EXPECT_NEAR(e.y, 40.0f, 1e-3f);
    EXPECT_NEAR(math::WrapAngle180(e.z), 0.0f, 1e-3f);
    // Each frame each wheel turns by -2 x pace degrees about its own x axis.
    const Quat expected = math::AngleAxis(-2.0f * 30.0f * 2.0f, math::kRight);  // two paced frames
    for (auto& w : ai->wheels) EXPECT_LT(math::AngleBetween(w->localRotation(), expected), 0.01f);
}

// The racers of a frame mostly turn their wheels alike, so the last turn is kept; a racer on its own
// pace between two on the shared one still turns its wheels by its own, bit for bit.
TEST_F(Racer, EachRacerTurnsItsWheelsByItsOwnPace) {
    MyAI* a = Opponent("A", Vec3(30, 0, 0));
    MyAI* b = Opponent("B", Vec3(40, 0, 0));
    MyAI* c = Opponent("C", Vec3(50, 0, 0));
    b->nosEffect->SetActive(true);
    b->_nosFactor = 20.0f;  // paced at 0 + 20, the others at the least pace, 30
    Start();
    for (int frame = 0; frame < 3; ++frame) {
        std::vector<std::pair<Node*, Quat>> want;
        for (MyAI* ai : {a, b, c}) {
            const float pace = ai == b ? 20.0f : MyAI::kMinPace;
            for (auto& w : ai->wheels)
                want.push_back({w.get(), glm::normalize(w->localRotation() * MyAI::WheelTurn(-2.0f * pace))});
        }
        Frames(1);
        for (const auto& [wheel, q] : want) {
            const Quat got = wheel->localRotation();
            EXPECT_EQ(std::memcmp(&got, &q, sizeof q), 0) << wheel->parent()->name() << " frame " << frame;
        }
    }
}

// A car the path already faces along it (no roll, or only rounding's) is not written again: that
// would only move it by rounding. One that leans by any visible amount is set upright.
TEST_F(Racer, OnlyACarThatLeansIsSetUpright) {
    const struct {
        float roll;
        bool rewritten;
    } cases[] = {{0.0f, false}, {0.0005f, false}, {-0.0005f, false},
                 {0.01f, true}, {-3.0f, true},    {179.0f, true}};
    for (auto c : cases) {
        SCOPED_TRACE("roll " + std::to_string(c.roll));
        MyAI* ai = Opponent("A" + std::to_string(c.roll), Vec3(30, 0, 0));
        Start();
        Node* car = ai->node();
        car->SetRotation(math::LookRotation(Vec3(0.3f, 0.1f, 1.0f)) *
                         math::AngleAxis(c.roll, math::kForward));
        const uint64_t version = car->localTransformVersion();
        const Quat before = car->rotation();
        Frames(1);
        EXPECT_EQ(car->localTransformVersion() != version, c.rewritten);
        if (!c.rewritten) {
            EXPECT_EQ(car->rotation(), before);
        }
        EXPECT_NEAR(math::WrapAngle180(car->eulerAngles().z), 0.0f, 1e-3f);
        Engine::Destroy(car);
        Frames(1);
    }
}

TEST_F(Racer, TheCarAheadOnTheRayTakesThisCarsSpeed) {
    MyAI* ahead = Opponent("Ahead", Vec3(30, 0, 20));
    MyAI* behind = Opponent("Behind", Vec3(30, 0, 0));  // created later: its frame work runs later
    ahead->nosEffect->SetActive(true);
    ahead->_nosFactor = 20.0f;  // on its own: 0 + 20 + offset
    MyAI* aside = Opponent("Aside", Vec3(60, 0, 0));
    aside->nosEffect->SetActive(true);
    aside->_nosFactor = 20.0f;
    Start();
    Frames(1);
    EXPECT_NEAR(Follower(behind)->speed, 32.5f, 1e-3f);
    EXPECT_NEAR(Follower(ahead)->speed, 32.5f, 1e-3f);  // set by the car behind
    EXPECT_NEAR(Follower(aside)->speed, 22.5f, 1e-3f);  // nobody behind it
}

TEST_F(Racer, TheLookAheadReachesThirtyMetres) {
    MyAI* far = Opponent("Far", Vec3(30, 0, 45));  // 45 m ahead on the ray
    MyAI* behind = Opponent("Behind", Vec3(30, 0, 0));
    far->nosEffect->SetActive(true);
    far->_nosFactor = 20.0f;
    Start();
    Frames(1);
    EXPECT_NEAR(Follower(behind)->speed, 32.5f, 1e-3f);
    EXPECT_NEAR(Follower(far)->speed, 22.5f, 1e-3f);  // too far ahead to be paced
}

// The look-ahead tests its ray against the racers' car parts before casting it; whatever it
// finds must be what one plain cast along the whole ray says: the nearest collider that is not the
// looker's own nor a trigger, counted when it sits on a child of an "AI" racer.
struct LookAhead : Racer {
    MyAI* PlainCast(MyAI* looker) {
        Node* self = looker->node();
        Node* eye = looker->raycastOrigin.get();
        RaycastHit hit;
        auto notMine = [self](const Collider& c) { return c.node() != self && !c.node()->IsChildOf(self); };
        if (!PhysicsWorld::Current()->Raycast(eye->position(), eye->forward(), MyAI::kLookAheadDistance, hit,
                                              kDefaultRaycastLayers, QueryTriggers::Ignore, notMine))
            return nullptr;
        Node* car = hit.collider->node()->parent();
        return car && car->CompareTag("AI") ? car->GetComponent<MyAI>() : nullptr;
    }
    // The racer ahead as the look-ahead finds it; it must agree with the plain cast.
    MyAI* Ahead(MyAI* looker) {
        MyAI* found = looker->RacerAhead();
        EXPECT_EQ(found, PlainCast(looker)) << "the look-ahead disagrees with a plain cast";
        return found;
    }
    Node* Block(const std::string& name, Vec3 at, Vec3 size, bool trigger = false) {
        Node* n = engine->CreateNode(name);
        n->SetPosition(at);
        n->AddComponent<BoxCollider>(size)->isTrigger = trigger;
        return n;
    }
};

// The looker sits at x 30 facing +z, its ray from (30, 0.6, 2.5); the other car's box is 2 x 1.2 x 4.
TEST_F(LookAhead, FindsTheCarFirstOnTheRayUnlessSomethingNearerHidesIt) {
    enum class Want { Car, Nobody };
    const struct Case {
        const char* what;
        Vec3 car;
        float yaw;
        std::function<void(LookAhead&, MyAI* looker)> extra;
        Want want;
    } cases[] = {
        {"car ahead", Vec3(30, 0, 20), 0, nullptr, Want::Car},
        {"car ahead turned across the road", Vec3(30, 0, 20), 90, nullptr, Want::Car},
        {"car ahead behind a wall", Vec3(30, 0, 20), 0,
         [](LookAhead& t, MyAI*) { t.Block("Wall", Vec3(30, 1, 10), Vec3(6, 3, 0.5f)); }, Want::Nobody},
        {"car ahead in front of a wall", Vec3(30, 0, 8), 0,
         [](LookAhead& t, MyAI*) { t.Block("Wall", Vec3(30, 1, 15), Vec3(6, 3, 0.5f)); }, Want::Car},
        {"car ahead beyond a trigger", Vec3(30, 0, 20), 0,
         [](LookAhead& t, MyAI*) { t.Block("Zone", Vec3(30, 1, 10), Vec3(6, 3, 2), true); }, Want::Car},
        {"car ahead beyond a part of the looker's own", Vec3(30, 0, 20), 0,
         [](LookAhead&, MyAI* looker) {
             Node* bar = looker->node()->CreateChild("Bar");
             bar->SetLocalPosition(Vec3(0, 0.6f, 6));
             bar->AddComponent<BoxCollider>(Vec3(3, 1, 0.5f));
         },
         Want::Car},
        {"car beside the ray", Vec3(33.2f, 0, 15), 0, nullptr, Want::Nobody},
        {"car the ray just catches by its side", Vec3(30.95f, 0, 15), 0, nullptr, Want::Car},
        // At the end of the reach, turned: the ray meets its corner at about 29 m turned one way,
        // at about 31 m turned the other.
        {"turned car with a corner within reach", Vec3(31.7f, 0, 32.5f), 30, nullptr, Want::Car},
        {"turned car with a corner out of reach", Vec3(31.7f, 0, 32.5f), -30, nullptr, Want::Nobody},
        // Turned 30 degrees, the looker's ray runs from (31.25, 0.6, 2.165) along (0.5, 0, 0.866).
        {"car ahead of a turned looker", Vec3(38.75f, 0, 15.16f), 0,
         [](LookAhead&, MyAI* looker) { looker->node()->SetEulerAngles(Vec3(0, 30, 0)); }, Want::Car},
        {"car three metres aside of a turned looker's ray", Vec3(41.35f, 0, 13.66f), 0,
         [](LookAhead&, MyAI* looker) { looker->node()->SetEulerAngles(Vec3(0, 30, 0)); }, Want::Nobody},
        {"car behind the looker", Vec3(30, 0, -10), 0, nullptr, Want::Nobody},
        {"car just within reach", Vec3(30, 0, 33), 0, nullptr, Want::Car},
        {"car out of reach", Vec3(30, 0, 35), 0, nullptr, Want::Nobody},
        {"car above the ray", Vec3(30, 1.5f, 15), 0, nullptr, Want::Nobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        MyAI* looker = Opponent("Looker", Vec3(30, 0, 0));
        MyAI* other = Opponent("Other", c.car);
        other->node()->SetEulerAngles(Vec3(0, c.yaw, 0));
        if (c.extra) c.extra(*this, looker);
        Frames(1);
        EXPECT_EQ(Ahead(looker), c.want == Want::Car ? other : nullptr);
        TearDown();
    }
}

TEST_F(LookAhead, TheNearerOfTwoCarsAndNeverItself) {
    MyAI* looker = Opponent("Looker", Vec3(30, 0, 0));
    MyAI* far = Opponent("Far", Vec3(30, 0, 24));
    MyAI* near = Opponent("Near", Vec3(30, 0, 12));
    Frames(1);
    EXPECT_EQ(Ahead(looker), near);
    EXPECT_EQ(Ahead(near), far);
    EXPECT_EQ(Ahead(far), nullptr);
}

// Moves, removals and switches made since the last frame count at once.
TEST_F(LookAhead, SeesCarsMovedRemovedAndSwitchedOffAtOnce) {
    MyAI* looker = Opponent("Looker", Vec3(30, 0, 0));
    MyAI* other = Opponent("Other", Vec3(40, 0, 15));
    Frames(1);
    EXPECT_EQ(Ahead(looker), nullptr);
    other->node()->SetPosition(Vec3(30, 0, 15));  // onto the ray
    EXPECT_EQ(Ahead(looker), other);
    looker->node()->SetEulerAngles(Vec3(0, 30, 0));  // the looker turns away
    EXPECT_EQ(Ahead(looker), nullptr);
    looker->node()->SetEulerAngles(Vec3(0, 0, 0));
    EXPECT_EQ(Ahead(looker), other);

    Collider* part = other->node()->Find("Body")->GetComponent<BoxCollider>();
    part->SetEnabled(false);
    EXPECT_EQ(Ahead(looker), nullptr);
    part->SetEnabled(true);
    EXPECT_EQ(Ahead(looker), other);
    other->node()->Find("Body")->SetActive(false);
    EXPECT_EQ(Ahead(looker), nullptr);
    other->node()->Find("Body")->SetActive(true);
    EXPECT_EQ(Ahead(looker), other);

    other->node()->SetTag("Untagged");  // no longer a racer the look-ahead paces
    EXPECT_EQ(Ahead(looker), nullptr);
    other->node()->SetTag("AI");
    Engine::Destroy(part);
    Frames(1);
    EXPECT_EQ(Ahead(looker), nullptr);

    // A ball-shaped part added later counts from the next frame.
    Node* bumper = other->node()->CreateChild("Bumper");
    bumper->AddComponent<SphereCollider>()->radius = 1.0f;
    Frames(1);
    EXPECT_EQ(Ahead(looker), other);
    Engine::Destroy(other->node());
    Frames(1);
    EXPECT_EQ(Ahead(looker), nullptr);
}

// The racers' parts are gathered again after each kind of change to a racer's children: a collider
// added to a child that had none, and a collider-carrying node moved under the racer or away from
// it. Each counts from the next frame.
TEST_F(LookAhead, GathersThePartsAgainAfterEachKindOfChange) {
    const struct Case {
        const char* what;
        std::function<void(LookAhead&, MyAI*other)> prepare, change;
        bool aheadBefore, aheadAfter;
    } cases[] = {
        {"a collider added to a child that had none",
         [](LookAhead&, MyAI* other) {
             other->node()->CreateChild("Bumper")->SetPosition(Vec3(30, 0.6f, 15));
         },
         [](LookAhead&, MyAI* other) {
             other->node()->Find("Bumper")->AddComponent<BoxCollider>(Vec3(2, 1, 1));
         },
         false, true},
        {"a block moved under the racer",
         [](LookAhead& t, MyAI*) { t.Block("Block", Vec3(30, 0.6f, 15), Vec3(2, 1, 1)); },
         [](LookAhead&, MyAI* other) {
             Engine::current()->FindNode("Block")->SetParent(other->node(), true);
         },
         false, true},
        {"a part moved off the racer",
         [](LookAhead&, MyAI* other) {
             Node* bumper = other->node()->CreateChild("Bumper");
             bumper->SetPosition(Vec3(30, 0.6f, 15));
             bumper->AddComponent<BoxCollider>(Vec3(2, 1, 1));
         },
         [](LookAhead&, MyAI* other) { other->node()->Find("Bumper")->SetParent(nullptr, true); }, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        MyAI* looker = Opponent("Looker", Vec3(30, 0, 0));
        MyAI* other = Opponent("Other", Vec3(40, 0, 15));  // its body beside the ray
        c.prepare(*this, other);
        Frames(1);
        EXPECT_EQ(Ahead(looker), c.aheadBefore ? other : nullptr);
        c.change(*this, other);
        Frames(1);
        EXPECT_EQ(Ahead(looker), c.aheadAfter ? other : nullptr);
        TearDown();
    }
}

// Only a part sitting right on the racer's node counts, as the pace goes to the hit part's parent.
TEST_F(LookAhead, APartDeeperInTheCarHidesButIsNotTheCar) {
    MyAI* looker = Opponent("Looker", Vec3(30, 0, 0));
    MyAI* other = Opponent("Other", Vec3(30, 0, 20));
    Node* deep = other->node()->Find("Body")->CreateChild("Spoiler");
    deep->SetPosition(Vec3(30, 0.6f, 16));
    deep->AddComponent<BoxCollider>(Vec3(2, 1, 0.5f));
    Frames(1);
    EXPECT_EQ(Ahead(looker), nullptr);
    deep->SetActive(false);
    EXPECT_EQ(Ahead(looker), other);
}

// Before their parts, the look-ahead asks the racers as a whole (a ball about each car round all
// its parts) and leaves out those the ray cannot come near. Over random cars, some under a group
// scaled unevenly and turned (so the cars' boxes are sheared), with parts of random places, turns,
// scales, centres and sizes, it must find what testing every part finds, to the same far side of
// the farthest part met, and what a plain cast finds. Each other racer is also asked alone (the
// rest sent far off), so one told off wrongly cannot hide behind another one met, and again after
// a part is moved, a box changed or the group rescaled since the last look.
TEST_F(LookAhead, AskingTheRacersAsAWholeFindsWhatEveryPartFinds) {
    std::mt19937 rng(20261225);
    auto uni = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto vec = [&uni](float lo, float hi) { return Vec3(uni(lo, hi), uni(lo, hi), uni(lo, hi)); };
    auto turn = [&uni](float most) {
        return math::FromEuler(Vec3(uni(-most, most), uni(0, 360), uni(-most, most)));
    };

    Node* group = engine->CreateNode("Group");
    MyAI* looker = Opponent("Looker", Vec3(0));
    std::vector<MyAI*> others;
    std::vector<std::vector<BoxCollider*>> boxes;
    for (int i = 0; i < 4; ++i) {
        MyAI* other = Opponent("Other" + std::to_string(i), Vec3(0));
        std::vector<BoxCollider*> own{other->node()->Find("Body")->GetComponent<BoxCollider>()};
        for (int extra = 0; extra < i % 3; ++extra)
            own.push_back(
                other->node()->CreateChild("Part" + std::to_string(extra))->AddComponent<BoxCollider>());
        others.push_back(other);
        boxes.push_back(own);
    }
    auto lay = [&](BoxCollider* box) {
        Node* n = box->node();
        n->SetLocalPosition(vec(-3, 3) * (uni(0, 1) < 0.2f ? 3.0f : 1.0f));
        n->SetLocalRotation(turn(180));
        n->SetLocalScale(vec(0.5f, 2.0f));
        box->center = vec(-1, 1);
        box->size = vec(0.5f, 4.0f);
    };
    struct Seen {
        MyAI* racer;
        float reach;
    };
    auto look = [&](const char* when) {
        SCOPED_TRACE(when);
        const MyAI::Look whole = looker->LookAheadOnce(), each = looker->LookAheadOnce(true);
        EXPECT_EQ(whole.racer, each.racer);
        EXPECT_EQ(platform::BitCast<uint32_t>(whole.reach), platform::BitCast<uint32_t>(each.reach))
            << whole.reach << " against " << each.reach;
        return Seen{whole.racer, whole.reach};
    };
    int met = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Plain cars first, checked against a plain cast too; then uneven scales and sheared boxes.
        const bool plain = round < 75, sheared = !plain && round % 2 == 1;
        group->SetPosition(vec(-20, 20));
        group->SetRotation(turn(30));
        group->SetLocalScale(sheared ? vec(0.5f, 2.0f) : Vec3(uni(0.5f, 2.0f)));
        for (MyAI* racer : others) racer->node()->SetParent(!plain && uni(0, 1) < 0.7f ? group : nullptr);
        looker->node()->SetParent(sheared && uni(0, 1) < 0.5f ? group : nullptr);
        looker->node()->SetPosition(vec(-10, 10));
        looker->node()->SetRotation(turn(20));
        looker->node()->SetLocalScale(Vec3(uni(0.5f, 2.5f)));
        looker->raycastOrigin->SetLocalPosition(vec(-1, 1) + Vec3(0, 0, uni(0, 8)));
        looker->raycastOrigin->SetLocalRotation(round % 3 == 0 ? turn(5) : Quat(1, 0, 0, 0));
        const Vec3 from = looker->raycastOrigin->position(), dir = looker->raycastOrigin->forward();
        for (size_t i = 0; i < others.size(); ++i) {
            // Mostly somewhere along the ray, a few metres to the side, sometimes beyond its reach.
            Node* car = others[i]->node();
            car->SetPosition(from + dir * uni(-5, 40) + vec(-4, 4));
            car->SetRotation(turn(40));
            car->SetLocalScale(!plain && uni(0, 1) < 0.5f ? vec(0.5f, 1.5f) : Vec3(1));
            for (BoxCollider* box : boxes[i]) lay(box);
        }
        Frames(2);  // the physics world takes the boxes' new sizes at its step (one in two frames)
        const Seen all = look("all racers");
        if (plain) {
            EXPECT_EQ(all.racer, PlainCast(looker));
            met += all.racer != nullptr;
        }

        // Each racer alone: the others are sent far off.
        std::vector<Vec3> places;
        for (MyAI* racer : others) places.push_back(racer->node()->position());
        for (size_t i = 0; i < others.size(); ++i) {
            for (size_t j = 0; j < others.size(); ++j)
                others[j]->node()->SetPosition(j == i ? places[j] : places[j] + Vec3(500, 0, 0));
            look(("racer " + std::to_string(i) + " alone").c_str());
        }

        // Changes since the last look count at once. A racer alone, well beside the ray, is looked
        // at (its ball made there); then one change brings some part of it onto the ray, or may.
        const size_t i = rng() % others.size();
        Node* car = others[i]->node();
        for (size_t j = 0; j < others.size(); ++j)
            if (j != i) others[j]->node()->SetPosition(places[j] + Vec3(500, 0, 0));
        const Vec3 side = glm::normalize(glm::cross(dir, math::kUp));
        car->SetPosition(from + dir * uni(5, 25) + side * uni(10, 15));
        BoxCollider* box = boxes[i][rng() % boxes[i].size()];
        const Vec3 onRay = from + dir * uni(2, 28);
        if (round % 6 == 3 || round % 6 == 4) {
            // Near the car now, onto the ray once the car or the group is scaled up tenfold.
            box->node()->SetLocalPosition(car->InverseTransformPoint(onRay) / 10.0f);
            box->center = Vec3(0);
        }
        look("beside the ray");
        switch (round % 6) {
            case 0:
                box->node()->SetPosition(onRay);
                break;
            case 1:
                box->size = Vec3(60);
                break;
            case 2:
                box->center = box->node()->InverseTransformPoint(onRay);
                break;
            case 3:
                car->SetLocalScale(car->localScale() * 10.0f);
                break;
            case 4:
                if (car->parent() == group) {
                    const Vec3 at = car->position();
                    group->SetLocalScale(group->localScale() * 10.0f);
                    car->SetPosition(at);
                } else {
                    box->node()->SetLocalScale(box->node()->localScale() * 10.0f);
                }
                break;
            case 5:
                box->node()->SetLocalScale(box->node()->localScale() * 10.0f);
                break;
        }
        look("after a change");

        // The look-ahead's start moved further from its car (or the car grown): a racer near the
        // far end of the ray from the new start is met.
        Node* eye = looker->raycastOrigin.get();
        const Vec3 scale = looker->node()->localScale();
        eye->SetLocalPosition(Vec3(0, 0.6f, 1));
        looker->node()->SetLocalScale(scale * 1.01f);
        look("start near the car");
        const bool grow = round % 2 == 0;
        if (grow)
            looker->node()->SetLocalScale(scale * 12.0f);
        else
            eye->SetLocalPosition(Vec3(0, 0.6f, 12));
        const Vec3 farEnd = eye->position() + eye->forward() * uni(26, 29);
        car->SetPosition(farEnd);
        box->center = box->node()->InverseTransformPoint(farEnd);  // a part right on the ray
        look(grow ? "looker grown" : "start moved ahead");
        looker->node()->SetLocalScale(scale);

        // A small racer right on the ray a few metres from its start, its one box at its centre
        // (so its ball is tight): met wherever the looker sits, sheared or not.
        Node* small = others[0]->node();
        small->SetParent(nullptr);
        small->SetLocalScale(Vec3(1));
        Node* body = boxes[0][0]->node();
        body->SetLocalPosition(Vec3(0));
        body->SetLocalRotation(Quat(1, 0, 0, 0));
        body->SetLocalScale(Vec3(1));
        boxes[0][0]->center = Vec3(0);
        boxes[0][0]->size = Vec3(0.5f);
        eye->SetLocalPosition(vec(-1, 1) + Vec3(0, 0, uni(0, 8)));
        small->SetPosition(eye->position() + eye->forward() * uni(1, 10));
        for (size_t j = 1; j < others.size(); ++j)
            others[j]->node()->SetPosition(places[j] + Vec3(500, 0, 0));
        look("a small racer just ahead");
        // The same racer turned so that the ray passes just inside a corner of its box, about as
        // far from the box's centre as the ball round the box reaches.
        const Vec3 corner = glm::normalize(Vec3(1)),
                   across = glm::normalize(glm::cross(eye->forward(), math::kUp));
        const Vec3 axis = glm::cross(corner, across);
        small->SetRotation(
            math::AngleAxis(glm::degrees(std::acos(std::clamp(glm::dot(corner, across), -1.0f, 1.0f))),
                            glm::normalize(axis)));
        const float half = 0.25f + 0.02f;  // with the margin the parts are grown by
        small->SetPosition(eye->position() + eye->forward() * uni(1, 10) -
                           small->rotation() * corner * (0.95f * std::sqrt(3.0f) * half));
        EXPECT_GE(look("a small racer grazed at a corner").reach, 0.0f);
    }
    EXPECT_GT(met, 5);  // the cases did put cars on the ray
}

TEST_F(Racer, RammedItStopsForASecondOfRealTimeAndRestartsThreeWaypointsBack) {
    struct Case {
        int lastReached, restartAt;
    };
    for (Case c : {Case{2, 0}, Case{5, 2}}) {
        MyAI* ai = Opponent("A" + std::to_string(c.lastReached), Vec3(30, 0, 0), /*follow=*/true);
        Frames(1);
        PathFollower* f = Follower(ai);
        f->JumpToWaypoint(c.lastReached);
        ASSERT_EQ(f->lastWaypoint(), c.lastReached);
        engine->SetTimeScale(0.25f);  // the stop counts real time
        ai->HandleCollision();
        EXPECT_TRUE(f->isPaused());
        RunFor(0.9);
        EXPECT_TRUE(f->isPaused());
        EXPECT_EQ(f->lastWaypoint(), c.lastReached);
        RunFor(0.2);
        EXPECT_FALSE(f->isPaused());
        EXPECT_TRUE(f->isMoving());
        EXPECT_EQ(f->lastWaypoint(), c.restartAt) << "rammed at " << c.lastReached;
        engine->SetTimeScale(1);
        Engine::Destroy(ai->node());
    }
}

TEST_F(Racer, RammedItsBodySpeedDoubles) {
    MyAI* ai = Opponent("A", Vec3(30, 0, 0), /*follow=*/false, /*kinematic=*/false);
    RigidBody* body = ai->node()->GetComponent<RigidBody>();
    Frames(2);
    body->SetVelocity(Vec3(1, 0, 2));
    ai->HandleCollision();
    EXPECT_LT(glm::length(body->velocity() - Vec3(2, 0, 4)), 1e-4f);
}

TEST_F(Racer, FinishersAreCountedOnceInOrderAndNotAfterTheRaceIsOver) {
    Node* watch = engine->CreateNode("Stopwatch");
    MyTimer* timer = watch->AddComponent<MyTimer>();
    std::vector<MyAI*> field;
    for (int i = 0; i < 4; ++i)
        field.push_back(Opponent("Car" + std::to_string(i), Vec3(-50.0f * (i + 1), 0, 0)));
    Frames(2);
    auto cross = [&](MyAI* ai, int clock) {
        timer->levelTime = clock;
        ai->node()->SetPosition(finishLine->position());
        Frames(3);
        ai->node()->SetPosition(Vec3(500, 0, 40));
        Frames(3);
    };
    cross(field[0], 61);
    cross(field[1], 62);
    cross(field[0], 70);  // the same car again
    cross(field[2], 63);
    EXPECT_EQ(MyGlobalValues::positionStatus, 3);

    // The player finishes fourth and the race is over; later finishers are not recorded.
    ++MyGlobalValues::positionStatus;
    MyGlobalValues::isRaceFinish = true;
    cross(field[3], 64);
    EXPECT_EQ(MyGlobalValues::positionStatus, 4);
    ASSERT_EQ(MyGlobalValues::aiPlayerInfo.size(), 3u);
    const int times[] = {61, 62, 63};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MyGlobalValues::aiPlayerInfo[i].playerName, "Car" + std::to_string(i) + " driver");
        EXPECT_EQ(MyGlobalValues::aiPlayerInfo[i].playerCarName, "Car" + std::to_string(i) + " car");
        EXPECT_EQ(MyGlobalValues::aiPlayerInfo[i].playerTime, times[i]);
    }
    EXPECT_FALSE(field[3]->_collideWithFinishLineOnce);
}

}  // namespace

namespace {

TEST(OpponentTypes, RegisteredUnderTheirContentNamesWithTheFinishRecordParts) {
    Registry reg;
    RegisterOpponentTypes(reg);
    AICarController::DisconnectVehiclePackage();  // registering connects it; nothing to hear here
    for (const char* name :
         {"VelmorGameSet.AICarController", "VelmorGameSet.AIBrakeZone", "VelmorGameSet.AIWaypointsContainer",
          "VelmorGameSet.MyAI", "VelmorGameSet.AICarsManager", "VelmorGameSet.MapManager",
          "VelmorGameSet.MyTimer"})
        EXPECT_NE(reg.Find(name), nullptr) << name;

    const TypeInfo* ai = reg.Find("VelmorGameSet.MyAI");
    ASSERT_NE(ai, nullptr);
    MyAI car;
    ai->FindField("playerInfo.playerName")->set(&car, FieldValue(std::string("Rex")));
    ai->FindField("playerInfo.playerCarName")->set(&car, FieldValue(std::string("Hauler")));
    ai->FindField("playerInfo.playerTime")->set(&car, FieldValue(int64_t{42}));
    EXPECT_EQ(car.playerInfo.playerName, "Rex");
    EXPECT_EQ(car.playerInfo.playerCarName, "Hauler");
    EXPECT_EQ(car.playerInfo.playerTime, 42);
    EXPECT_EQ(ai->FindField("playerInfo.playerName")->get(&car).AsString(), "Rex");
    EXPECT_NE(ai->FindOperation("HandleCollision"), nullptr);

    const TypeInfo* controller = reg.Find("VelmorGameSet.AICarController");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->FindField("_AIType")->kind, FieldKind::Int);
    EXPECT_EQ(controller->FindField("waypointsContainer")->kind, FieldKind::ComponentRef);
    EXPECT_NE(reg.Find("VelmorGameSet.AICarsManager")->FindOperation("MuteVechicleAudio"), nullptr);
    EXPECT_NE(reg.Find("VelmorGameSet.MapManager")->FindOperation("ShowAICarsMapIcon"), nullptr);
}

}  // namespace
