// Scraping along a wall: the sound and the sparks run while the car rubs a wall above walking
// pace, the car loses speed at a steady rate instead of stopping, and only walls count.
#include "platform/render/particle_emitter.h"
#include "player_fixture.h"
#include "race/WallScrape.h"

namespace racetest {
namespace {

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
    EXPECT_NEAR(speed, 30.0f - scrape->deceleration * 1.0f, 0.6f) << "a steady loss, not a dead stop";
    scrape->OnContactEnd(c);
    Frames(2);
    EXPECT_FALSE(scrape->scraping());
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(sparks->isPlaying());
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

}  // namespace
}  // namespace racetest
