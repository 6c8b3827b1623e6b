// Scraping along a wall: the sound and the sparks run while the car rubs a wall above walking
// pace, the car loses speed at a steady rate instead of stopping, only walls count, and a wall
// never lifts a car off the road.
#include "platform/render/particle_emitter.h"
#include "platform/vehicle/vehicle_controller.h"
#include "player_fixture.h"
#include "race/WallScrape.h"

namespace racetest {
namespace {

// Puts a car with a scrape sound, a spark emitter and a WallScrape into a loaded race, then
// reports contacts to the component by hand instead of steering into a wall. SetUp wires the parts
// before the race loads and then frees the body, so a test can give it a velocity. A test makes a
// solid block, sets the car moving, begins the contact and runs frames, after which the
// component's state, the effects and the body's velocity show what the contact did.
class Scrape : public PlayerTest {
protected:
    WallScrape* scrape = nullptr;
    AudioSource* sound = nullptr;
    ParticleEmitter* sparks = nullptr;

    void SetUp() override {
        PlayerTest::SetUp();
        DressPlayer([this](RaceParts& p) {
            Node* car = p.carNodes[0];
            sound = car->CreateChild("ScrapeAudio")->AddComponent<AudioSource>();
            sound->clip = "skid";
            sound->loop = true;
            sound->playOnEnable = false;
            Node* s = car->CreateChild("Sparks");
            // The spark node starts inactive, so the scrape has to activate the node as well as
            // play the emitter.
            s->SetActive(false);
            sparks = s->AddComponent<ParticleEmitter>();
            sparks->playOnEnable = false;
            scrape = car->AddComponent<WallScrape>();
            scrape->scrapeSound = sound;
            scrape->sparks = sparks;
        });
        LoadRace();
        Frames(1);
        parts.bodies[0]->constraints = kFreezeNone;
        // Without gravity the car keeps the vertical speed a test gives it, so a change in that
        // speed is not the fall of the car.
        parts.bodies[0]->useGravity = false;
    }
    void Moving(Vec3 v) { parts.bodies[0]->SetVelocity(v); }
};

TEST_F(Scrape, RubbingAWallGrindsSparksAndSlowsTheCarSteadily) {
    Node* wall = Zone("Walls", "WallBlock", {5, 0, 0});
    wall->GetComponent<Collider>()->isTrigger = false;
    Moving({0, 0, 30});
    const Contact c = ContactWith(wall, {1, 0.5f, 0});
    scrape->OnContactBegin(c);
    RunFor(1.0);
    EXPECT_TRUE(scrape->scraping());
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(sparks->node()->activeSelf());
    EXPECT_TRUE(sparks->isPlaying());
    const float speed = glm::length(parts.bodies[0]->velocity());
    // The expected loss is read from the component, so the rate can be tuned without editing this
    // line, as long as the car is still fast enough to scrape after a second.
    EXPECT_NEAR(speed, 30.0f - scrape->deceleration * 1.0f, 0.6f) << "a steady loss, not a dead stop";
    scrape->OnContactEnd(c);
    Frames(2);
    EXPECT_FALSE(scrape->scraping());
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(sparks->isPlaying());
    // The speed is taken again after the contact has ended, so the half second that follows is
    // compared with the free car and not with the scrape.
    const float after = glm::length(parts.bodies[0]->velocity());
    RunFor(0.5);
    EXPECT_NEAR(glm::length(parts.bodies[0]->velocity()), after, 0.3f) << "free of the wall, no more slowing";
}

TEST_F(Scrape, OnlyWallsAboveWalkingPaceScrape) {
    struct Case {
        const char* label;
        const char* tag;
        float speed;
        bool scrapes;
    };
    // Wall speeds of 1 and 20 lie on either side of the threshold without fixing its value; the
    // other two cases are fast enough, so only their tag can rule them out.
    for (const Case& k :
         {Case{"a wall at speed", "Walls", 20.0f, true}, Case{"a wall at a crawl", "Walls", 1.0f, false},
          Case{"a computer car", "AI", 20.0f, false}, Case{"the ground", "Untagged", 20.0f, false}}) {
        SCOPED_TRACE(k.label);
        SetUp();
        Node* other = Zone(k.tag, "Other", {5, 0, 0});
        other->GetComponent<Collider>()->isTrigger = false;
        Moving({0, 0, k.speed});
        scrape->OnContactBegin(ContactWith(other));
        Frames(3);
        EXPECT_EQ(scrape->scraping(), k.scrapes);
        EXPECT_EQ(sound->IsPlaying(), k.scrapes);
        TearDown();
    }
}

TEST_F(Scrape, AWallNeverLiftsACarWithItsWheelsOffTheGround) {
    struct Case {
        const char* label;
        bool onWall;
        bool guard;
        bool rises;
    };
    // The guard must act only when both conditions hold: the first case has contact and guard, and
    // each of the others drops one of them and must keep most of its upward speed of 6.
    for (const Case& k : {Case{"rubbing a wall in the air", true, true, false},
                          Case{"the guard turned off in content", true, false, true},
                          Case{"in the air away from any wall", false, true, true}}) {
        SCOPED_TRACE(k.label);
        SetUp();
        ASSERT_NE(parts.carNodes[0]->GetComponent<VehicleController>(), nullptr);
        scrape->liftGuard = k.guard;
        Node* wall = Zone("Walls", "WallBlock", {5, 0, 0});
        wall->GetComponent<Collider>()->isTrigger = false;
        Moving({0, 6, 30});
        if (k.onWall) scrape->OnContactBegin(ContactWith(wall, {1, 0.5f, 0}));
        Frames(3);
        // The guard is about a car in the air, so a wheel on the ground would make the case prove
        // nothing.
        ASSERT_EQ(parts.carNodes[0]->GetComponent<VehicleController>()->groundedWheels(), 0);
        const float vy = parts.bodies[0]->velocity().y;
        if (k.rises)
            EXPECT_GT(vy, 4.0f);
        else
            EXPECT_LE(vy, 0.01f) << "the rub along the wall must not walk the car up its face";
        // Removing the climb must not stop the car: of the 30 forward, more than 25 has to remain
        // after three frames of rubbing.
        EXPECT_GT(parts.bodies[0]->velocity().z, 25.0f) << "the car keeps going along the wall";
        TearDown();
    }
}

}  // namespace
}  // namespace racetest
