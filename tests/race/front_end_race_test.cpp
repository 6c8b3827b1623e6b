// A race of the older menus: its results scene, the garage's car (clamped), the landscape it
// brings when loaded on its own, and the newer menus' scene names turned into the older set's.
#include "frontend/EnvManager.h"
#include "platform/core/log.h"
#include "race_fixture.h"
#include "state/FrontEnd.h"
#include "state/StoredKeys.h"

namespace racetest {
namespace {

// Supplies a scene builder that serves landscapes and results scenes as bare named roots and
// counts each build, so a test can tell a scene loaded once from one loaded twice.
class FrontEndRace : public RaceTest {
protected:
    std::map<std::string, int> builds;

    void SetUp() override {
        RaceTest::SetUp();
        // Runs after the base set-up because the builder is installed into engine; a test that
        // calls Fresh() installs it again afterwards.
        Builder();
    }
    void TearDown() override {
        // The running set is static state, so it goes back to None before another test can see it.
        RunningFrontEnd::Set(FrontEnd::None);
        RaceTest::TearDown();
    }
    // Racing as the fixture builds it; the results and landscape scenes as named roots (a
    // landscape with its manager, which adds the race unless the race is loaded).
    void Builder() {
        engine->SetSceneBuilder(
            [this](const std::string& name, std::vector<std::unique_ptr<Node>>& roots, std::string&) {
                ++builds[name];
                if (name == "Racing") {
                    for (auto& r : BuildRace(options, parts)) roots.push_back(std::move(r));
                    return true;
                }
                roots.push_back(Node::Create(name + "Root"));
                if (name.ends_with("Env")) {
                    roots.back()->AddComponent<EnvManager>();
                    // Starts inactive, so a test that finds it active knows something switched it
                    // on after the build.
                    roots.back()->CreateChild("Environment")->SetActive(false);
                }
                return true;
            });
    }
};

// The hand-off takes about two seconds, which the 2.2 s run covers. A sum of 1 over both results
// scenes shows that the other set's scene was not built on the way.
TEST_F(FrontEndRace, FinishHandsOverToEachMenuSetsOwnResults) {
    struct Case {
        FrontEnd front;
        const char* results;
    } cases[] = {{FrontEnd::A, "Earnings"}, {FrontEnd::B, "Gameover"}, {FrontEnd::None, "Gameover"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(RunningFrontEnd::Name(c.front)));
        Fresh();
        // Without this the counts would add up over the cases, giving 2 in the second.
        builds.clear();
        Builder();
        RunningFrontEnd::Set(c.front);
        LoadRace();
        Frames(1);
        parts.manager->FinishRace();
        RunFor(2.2);
        EXPECT_EQ(engine->activeSceneName(), c.results);
        EXPECT_EQ(builds["Earnings"] + builds["Gameover"], 1);
    }
}

// The roster holds cars 0 and 1, so 2 and -3 both fall back to car 0 with a log line naming the
// key, and the race still loads without quitting.
TEST_F(FrontEndRace, OlderMenusRaceTheGaragesCarClampedToTheRoster) {
    struct Case {
        int stored;
        int raced;
        bool warned;
    } cases[] = {{1, 1, false}, {0, 0, false}, {2, 0, true}, {-3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Fresh();
        Builder();
        RunningFrontEnd::Set(FrontEnd::A);
        // Seeds the opposite car (raced 0 seeds 1), so a match after the load proves that the
        // stored value was applied.
        MyGlobalValues::selectedVehicle = 1 - c.raced;  // whatever the other menus left
        SettingsStore::Current().SetInt(Keys::SelectedCar, c.stored);
        LogCapture log;
        LoadRace();
        EXPECT_FALSE(Application::quitRequested());
        EXPECT_EQ(MyGlobalValues::selectedVehicle, c.raced);
        EXPECT_TRUE(parts.carNodes[c.raced]->activeSelf());
        EXPECT_EQ(log.Contains("SelectedCar"), c.warned);
    }
}

// The stored car (0) and the current choice (1) disagree, so car 1 being active shows that the
// stored key is not consulted for this set.
TEST_F(FrontEndRace, NewerMenusKeepTheirOwnVehicleChoice) {
    RunningFrontEnd::Set(FrontEnd::B);
    MyGlobalValues::selectedVehicle = 1;
    SettingsStore::Current().SetInt(Keys::SelectedCar, 0);
    LoadRace();
    EXPECT_TRUE(parts.carNodes[1]->activeSelf());
    EXPECT_FALSE(parts.carNodes[0]->activeSelf());
}

TEST_F(FrontEndRace, RaceLoadedAloneBringsItsMapsLandscapeOnce) {
    RunningFrontEnd::Set(FrontEnd::A);
    MyGlobalValues::selectedMap = 1;
    LoadRace();
    Frames(3);
    EXPECT_EQ(builds["SnowEnv"], 1);
    EXPECT_EQ(builds["Racing"], 1);  // the landscape saw the race and added no second one
    EXPECT_EQ(engine->activeSceneName(), "Racing");
    EXPECT_TRUE(engine->FindByPath("/SnowEnvRoot/Environment")->activeSelf());
}

// The reverse order of loading: the landscape comes first and its manager brings the race, which
// must then accept the landscape already there instead of adding one for map 2.
TEST_F(FrontEndRace, RaceInsideALandscapeAddsNoOther) {
    RunningFrontEnd::Set(FrontEnd::A);
    MyGlobalValues::selectedMap = 2;
    ASSERT_TRUE(engine->LoadScene("DessertEnv"));
    Frames(3);
    EXPECT_EQ(builds["Racing"], 1);
    EXPECT_EQ(builds["DessertEnv"], 1);
    EXPECT_EQ(builds["TraditionalEnv"] + builds["SnowEnv"], 0);
}

// RouteScene is called directly, with no scene loaded. Under A a name without a counterpart, such
// as Racing, passes through unchanged; under B and None the names stay as asked.
TEST_F(FrontEndRace, NewerMenusScenesBecomeTheOlderSetsWhileItRuns) {
    struct Case {
        FrontEnd front;
        const char* asked;
        const char* loaded;
    } cases[] = {
        {FrontEnd::A, "MapSelection", "LevelSelection"},
        {FrontEnd::A, "VehicleSelection", "Garage"},
        {FrontEnd::A, "Menu", "MainMenu"},
        {FrontEnd::A, "Racing", "Racing"},
        {FrontEnd::B, "MapSelection", "MapSelection"},
        {FrontEnd::None, "Menu", "Menu"},
    };
    for (const Case& c : cases) {
        RunningFrontEnd::Set(c.front);
        EXPECT_EQ(GameManager::RouteScene(c.asked), c.loaded) << c.asked;
    }
}

}  // namespace
}  // namespace racetest
