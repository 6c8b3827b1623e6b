// Nitro: bottles arm the buttons once the race start has collected them, a press fires a
// three-second boost on real time, and the flame picks its look.
#include <set>

#include "platform/core/assets.h"
#include "platform/render/render_data.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "player_fixture.h"
#include "race/BoostEffect.h"
#include "race/NosBottle.h"

namespace racetest {
namespace {

// These pointers belong to the scene's node tree. They are collected again at each scene build and
// are valid only for that scene.
struct NosButton {
    Node* node;
    Button* button;
    Node* indicator;  // second child
};

// The members stay null until LoadRace builds the scene, because the function that fills them runs
// at that point. A test that needs armed buttons calls LoadRace, Frames, StartAndCollect and
// DriveIntoBottle in that order.
class Nitro : public PlayerTest {
protected:
    std::vector<NosButton> buttons;
    Node* particles = nullptr;
    AudioSource* pickUpSound = nullptr;
    Node* bottle = nullptr;
    NosListener* listening = nullptr;
    NosListener* notListening = nullptr;

    // The second DressPlayer call replaces the dressing that PlayerTest::SetUp registered. The new
    // one dresses the car first and runs this lambda last, so pp.track already exists when the
    // bottle is added to it.
    void SetUp() override {
        PlayerTest::SetUp();
        DressPlayer([this](RaceParts& p) {
            buttons.clear();
            Node* ui = p.root->Find("UI");
            for (int i = 0; i < 2; ++i) {
                Node* n = ui->CreateChild("NosBtn" + std::to_string(i));
                n->SetTag("NosBtn");
                Button* b = n->AddComponent<Button>();
                b->interactable = false;  // unarmed until the first bottle
                // Icon has to be created before Ready: that makes Ready child 1, the position the
                // indicator is expected in.
                n->CreateChild("Icon");
                Node* ready = n->CreateChild("Ready");
                ready->SetActive(false);
                buttons.push_back({n, b, ready});
            }
            particles = p.root->CreateChild("HitParticles");
            particles->SetActive(false);
            p.manager->hitParticles = particles;
            pickUpSound = p.managerNode->AddComponent<AudioSource>();
            pickUpSound->clip = "click";
            // Without this the sound could start by itself. IsPlaying must turn true only through
            // a pick-up, since DriveIntoBottle waits for it.
            pickUpSound->playOnEnable = false;
            p.manager->nosBottleSound = pickUpSound;

            bottle = pp.track->CreateChild("Bottle");
            bottle->SetPosition({0, 0.5f, 60});
            // At 45 degrees the 2-unit box points an edge at the car, about 1.41 ahead of its
            // centre, at z = 58.59. The turn also lets a test see that the particles take over the
            // bottle's rotation.
            bottle->SetEulerAngles({0, 45, 0});
            bottle->AddComponent<BoxCollider>(Vec3(2, 2, 2))->isTrigger = true;
            bottle->AddComponent<NosBottle>();

            // Both count the same event, but NosListener subscribes in OnEnable and unsubscribes
            // in OnDisable, so the one on the inactive node has to stay at 0.
            listening = p.root->CreateChild("Opponent")->AddComponent<NosListener>();
            notListening = p.root->CreateChild("Gone")->AddComponent<NosListener>();
            notListening->node()->SetActive(false);
        });
    }

    // Starts the race and waits until the buttons are collected (2.5 s of real time), then holds
    // the car in place so that only the race code moves it.
    void StartAndCollect() {
        parts.manager->StartGame();
        RunFor(2.6);
        ASSERT_EQ(parts.manager->nosBtnObj.size(), 2u);
        parts.bodies[0]->constraints = kFreezeAll;
        pp.car->SetRotation(math::Identity());
    }

    // The car's shape overlaps the front of the bottle until the next physics step reports it
    // (in slow motion that takes several frames).
    void DriveIntoBottle() {
        // The car's shell is 4 long, so its nose lies at 57.5 + 2 = 59.5: past the bottle's front
        // edge at 58.59, short of its centre at 60.
        pp.car->SetPosition({0, 0.5f, 57.5f});
        // The sound is the signal to wait for because a bottle plays it whether or not the buttons
        // are collected. The limit of 400 frames ends the loop if no contact comes, and the
        // caller's expectations then fail.
        for (int i = 0; i < 400 && !pickUpSound->IsPlaying(); ++i) Frames(1);
    }
};

TEST_F(Nitro, ABottleTouchedBeforeTheButtonsAreCollectedOnlyPlaysTheSound) {
    LoadRace();
    Frames(1);
    pp.car->SetRotation(math::Identity());
    DriveIntoBottle();
    EXPECT_TRUE(pickUpSound->IsPlaying());
    // StartGame was not called, so even 3.5 s, more than the 2.5 s the collection takes after a
    // start, leaves nosBtnObj empty.
    RunFor(3.5);
    EXPECT_TRUE(bottle->activeSelf());
    EXPECT_FALSE(particles->activeSelf());
    for (auto& b : buttons) {
        EXPECT_FALSE(b.button->interactable);
        EXPECT_FALSE(b.indicator->activeSelf());
    }
    EXPECT_TRUE(parts.manager->nosBtnObj.empty());
}

TEST_F(Nitro, APickUpArmsTheButtonsAndHidesTheBottleForThreeSecondsOfRealTime) {
    LoadRace();
    Frames(1);
    StartAndCollect();
    engine->SetTimeScale(0.1f);  // an action view's slow motion does not lengthen it
    DriveIntoBottle();
    // Worked out while the car still stands at the bottle. The bounds end at z = 59.5, so the
    // nearest point to the centre (0, 0.5, 60) is (0, 0.5, 59.5).
    const Vec3 expected = pp.carCollider->ClosestPointOnBounds(bottle->position());

    EXPECT_TRUE(pickUpSound->IsPlaying());
    EXPECT_FALSE(bottle->activeSelf());
    EXPECT_TRUE(particles->activeSelf());
    EXPECT_NEAR(glm::distance(particles->position(), expected), 0.0f, 1e-4f);
    EXPECT_LT(particles->position().z, 59.9f);  // on the car's nose, not the bottle's centre
    EXPECT_NEAR(Degrees(particles->rotation(), bottle->rotation()), 0.0f, 0.01f);
    for (auto& b : buttons) {
        EXPECT_TRUE(b.button->interactable);
        EXPECT_TRUE(b.indicator->activeSelf());
    }

    // Moved away first, so that the bottle does not reappear inside the car's shape and get picked
    // up again.
    pp.car->SetPosition({0, 0.5f, 0});
    // 2.9 s and 3.05 s enclose the three seconds. At a tenth of the speed only about 0.3 s of game
    // time passes, so a wait on game time would still keep the bottle hidden.
    RunFor(2.9);
    EXPECT_FALSE(bottle->activeSelf());
    RunFor(0.15);
    EXPECT_TRUE(bottle->activeSelf());
    EXPECT_FALSE(particles->activeSelf());
}

TEST_F(Nitro, FiringHidesTheIndicatorsAndBoostsForThreeSecondsOfRealTime) {
    LoadRace();
    Frames(1);
    StartAndCollect();
    DriveIntoBottle();
    // Five seconds outlast everything up to the check, so a count of 0 after NOS means that firing
    // removed the tween, not that it ran out.
    Tweens::ScaleTo(buttons[0].indicator, Vec3(1.2f), 5.0f);  // the content pulses the ready mark
    ChaseCamera* chase = parts.chase;
    const float minFov = chase->minFieldOfView, maxFov = chase->maxFieldOfView;
    // The car heads along +X but moves along +Z at 3. The expected (70, 0, 0) therefore shows that
    // firing replaces the old velocity instead of adding to it.
    pp.car->SetEulerAngles({0, 90, 0});
    parts.bodies[0]->constraints = kFreezeNone;
    parts.bodies[0]->SetVelocity({0, 0, 3});

    parts.manager->NOS();
    for (auto& b : buttons) {
        EXPECT_FALSE(b.indicator->activeSelf());
        EXPECT_TRUE(b.button->interactable);  // the code leaves that to the content
    }
    EXPECT_EQ(Tweens::CountOn(buttons[0].indicator), 0);
    EXPECT_EQ(listening->calls, 1);
    EXPECT_EQ(notListening->calls, 0);
    EXPECT_TRUE(MyGlobalValues::isNos);
    EXPECT_TRUE(pp.blur->enabled());
    EXPECT_TRUE(pp.nosEffect->activeSelf());
    for (Node* t : pp.trails) EXPECT_TRUE(t->activeSelf());
    // The upper limit jumps by 20 at once, while the lower one is tweened up to it. That is why
    // the next checks follow minFieldOfView.
    EXPECT_FLOAT_EQ(chase->maxFieldOfView, maxFov + 20);
    EXPECT_NEAR(glm::distance(parts.bodies[0]->velocity(), Vec3(70, 0, 0)), 0.0f, 1e-3f);

    parts.bodies[0]->constraints = kFreezeAll;
    RunFor(0.2);
    EXPECT_GT(chase->minFieldOfView, minFov);
    EXPECT_LT(chase->minFieldOfView, maxFov + 20);
    RunFor(0.25);  // the view widened over 0.4 s of game time
    EXPECT_FLOAT_EQ(chase->minFieldOfView, maxFov + 20);

    // Slowed only now, 0.45 s after firing, because the widening runs on game time and would
    // otherwise be stretched tenfold.
    engine->SetTimeScale(0.1f);  // slow motion: the boost still ends on real time
    RunFor(2.5);                 // 2.95 s after firing
    EXPECT_TRUE(MyGlobalValues::isNos);
    RunFor(0.1);
    EXPECT_FALSE(MyGlobalValues::isNos);
    EXPECT_FALSE(pp.blur->enabled());
    EXPECT_FALSE(pp.nosEffect->activeSelf());
    for (Node* t : pp.trails) EXPECT_FALSE(t->activeSelf());
    EXPECT_FLOAT_EQ(chase->maxFieldOfView, maxFov + 20);  // restored when the narrowing ends
    RunFor(1.6);                                          // 0.15 s of game time at a tenth of the speed
    EXPECT_FLOAT_EQ(chase->minFieldOfView, minFov);
    EXPECT_FLOAT_EQ(chase->maxFieldOfView, maxFov);
}

TEST_F(Nitro, TwoFiringsWithinThreeSecondsEachRestoreTheFirstFramesView) {
    LoadRace();
    Frames(1);
    StartAndCollect();
    ChaseCamera* chase = parts.chase;
    const float minFov = chase->minFieldOfView, maxFov = chase->maxFieldOfView;

    parts.manager->NOS();
    RunFor(1.0);
    parts.manager->NOS();
    // Each press adds its own 20 to the upper limit, so two presses give 40.
    EXPECT_FLOAT_EQ(chase->maxFieldOfView, maxFov + 40);
    EXPECT_EQ(listening->calls, 2);

    // 1.0 + 2.05 = 3.05 s after the first press. Its end switches the boost off altogether,
    // although the second press is only 2.05 s old.
    RunFor(2.05);  // the first boost ends
    EXPECT_FALSE(MyGlobalValues::isNos);
    RunFor(0.2);
    EXPECT_FLOAT_EQ(chase->maxFieldOfView, maxFov);
    EXPECT_FLOAT_EQ(chase->minFieldOfView, minFov);
    EXPECT_FALSE(pp.nosEffect->activeSelf());

    // Now 4.05 s after the first press and 3.05 s after the second. Had the second press saved the
    // limits it found, the upper one would come back as maxFov + 20.
    RunFor(0.8);  // the second one ends too and does the same
    EXPECT_FALSE(MyGlobalValues::isNos);
    RunFor(0.2);
    EXPECT_FLOAT_EQ(chase->maxFieldOfView, maxFov);
    EXPECT_FLOAT_EQ(chase->minFieldOfView, minFov);
}

TEST_F(Nitro, WithoutAKnownPlayerCarFiringOnlyHidesTheIndicators) {
    LoadRace();
    Frames(1);
    StartAndCollect();
    // The indicators have to be shown by a pick-up first, or finding them hidden after NOS would
    // prove nothing.
    DriveIntoBottle();
    parts.manager->_myPlayerScript = nullptr;
    parts.manager->NOS();
    for (auto& b : buttons) EXPECT_FALSE(b.indicator->activeSelf());
    EXPECT_FALSE(MyGlobalValues::isNos);
    EXPECT_EQ(listening->calls, 0);
    EXPECT_FALSE(pp.nosEffect->activeSelf());
}

using NitroFlame = PlayerTest;

TEST_F(NitroFlame, PicksOneOfItsTexturesForTheFlameMaterial) {
    auto material = std::make_shared<Material>();
    Assets::Add<Material>("TestNitroFlame", material);
    std::set<std::string> picked;
    LoadRace();
    // Fixed seeds make the picks repeatable, and 30 of them are enough for each of the three
    // textures to turn up.
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        Random::Seed(seed);
        auto n = Node::Create("Flame");
        auto* effect = n->AddComponent<BoostEffect>();
        effect->mat = "TestNitroFlame";
        effect->boostTextures = {"flame_a", "flame_b", "flame_c"};
        // The fields are set before this line because the effect makes its pick when the node
        // joins the scene. The scene owns the node from here on, and effect stays usable as a
        // plain pointer.
        parts.root->AddChild(std::move(n));
        // Fatal checks, because counter is used as an index two lines further down.
        ASSERT_GE(effect->counter, 0);
        ASSERT_LT(effect->counter, 3);
        EXPECT_EQ(material->textureName, effect->boostTextures[effect->counter]);
        picked.insert(material->textureName);
    }
    EXPECT_EQ(picked.size(), 3u);
}

TEST_F(NitroFlame, WithoutTexturesOrMaterialItChangesNothing) {
    auto material = std::make_shared<Material>();
    material->textureName = "kept";
    Assets::Add<Material>("TestNitroFlameKept", material);
    LoadRace();
    LogCapture log;
    auto none = Node::Create("NoTextures");
    auto* empty = none->AddComponent<BoostEffect>();
    empty->mat = "TestNitroFlameKept";
    parts.root->AddChild(std::move(none));
    EXPECT_EQ(empty->counter, 0);
    EXPECT_EQ(material->textureName, "kept");

    auto missing = Node::Create("NoMaterial");
    auto* lost = missing->AddComponent<BoostEffect>();
    lost->mat = "NoSuchFlame";
    // With a texture to choose from, the missing material is the only thing that can stop the
    // effect.
    lost->boostTextures = {"flame_a"};
    parts.root->AddChild(std::move(missing));
    EXPECT_EQ(log.Count("no material named 'NoSuchFlame'"), 1u);
}

}  // namespace
}  // namespace racetest
