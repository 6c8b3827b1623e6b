// The older menus on the shipped content: a walk through every screen (the seta_walk script:
// settings, garage, shop, offers, main menu visits) after which the store holds exactly the keys
// those screens write; and the garage's cars, which are the race's roster in its order.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/headless.h"
#include "app/runtime.h"
#include "app/scenario_runner.h"
#include "frontend/GarageManager.h"
#include "platform/content/content.h"
#include "platform/content/content_system.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/settings_store.h"
#include "platform/ui/ui_text.h"
#include "race/MyPlayer.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;

// The store and logs go to `dataDir`, a fresh folder of the test's own.
velmor::AppOptions Options(const testsupport::TempDir& dataDir) {
    // The log echo, the application state and the nav mesh belong to the whole process, so they
    // are reset here to keep an earlier test from showing through. CleanUp turns the echo back on.
    SetLogEcho(false);
    Application::ResetForTests();
    Application::ResetQuit();
    ClearCurrentNavMesh();
    velmor::AppOptions o;
    o.headless = true;
    o.menuSet = "a";
    // A fixed seed makes random choices repeat from run to run.
    o.seed = 1;
    o.dataDir = dataDir.path().string();
    return o;
}

// Called once the engine is gone. The store is swapped for one in memory before the folder is
// removed, so the current store no longer depends on files that are being deleted.
void CleanUp(const velmor::AppOptions& o) {
    SettingsStore::SetCurrent(SettingsStore::InMemory());
    std::filesystem::remove_all(o.dataDir);
    Application::ResetForTests();
    SetLogEcho(true);
}

// The meshes of a body, in order: kind, size and colour.
std::vector<std::string> Look(const Node& body) {
    std::vector<std::string> look;
    for (const auto& part : body.children()) {
        const auto* m = part->GetComponent<MeshRenderer>();
        std::ostringstream out;
        out << part->name();
        // A part without a mesh still adds its name, so the two lists compare part by part in
        // child order.
        if (m)
            out << " " << m->primitive << " " << m->size.x << "," << m->size.y << "," << m->size.z << " "
                << m->color.x;
        look.push_back(out.str());
    }
    return look;
}

TEST(SetARoster, TheGarageShowsTheRaceCarsInOrderWithAPriceEach) {
    const testsupport::TempDir dataDir("velmor-set-a-roster");
    ASSERT_FALSE(dataDir.path().empty());
    const velmor::AppOptions o = Options(dataDir);
    {
        // The inner block destroys the engine, and the race nodes with it, before CleanUp replaces
        // the store and deletes the data folder.
        Engine engine;
        std::string error;
        ASSERT_TRUE(velmor::SetUpRuntime(o, engine, error)) << error;
        // The race scene is built on the side from its JSON, not loaded into the engine, so its
        // nodes can be compared with the garage that is loaded next.
        std::ifstream in(velmor::ContentRoot(o) + "/scenes/Racing.json");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::unique_ptr<Node>> race;
        BuildOptions bo;
        bo.library = engine.FindSystem<ContentSystem>();
        ASSERT_TRUE(BuildScene(text.str(), "scenes/Racing.json", race, error, bo)) << error;
        // Borrowed from `race`, which owns the nodes and has to outlive every use of this pointer.
        Node* raceCars = nullptr;
        for (auto& r : race)
            if (r->name() == "cars") raceCars = r.get();
        ASSERT_NE(raceCars, nullptr);

        ASSERT_TRUE(engine.LoadScene("Garage"));
        // One frame of a sixtieth of a second lets the garage's components run before its fields
        // are read.
        engine.Frame(1.0f / 60.0f);
        auto* garage = engine.FindComponent<VelmorGameSet::GarageManager>();
        ASSERT_NE(garage, nullptr);
        Node* cars = garage->cars.get();
        Node* names = garage->carNames.get();
        ASSERT_TRUE(cars && names);
        // These stop the test on a mismatch because the loop below uses one index for the cars,
        // the plates and the race cars.
        ASSERT_EQ(cars->childCount(), raceCars->childCount());
        ASSERT_EQ(names->childCount(), raceCars->childCount());
        // Spare prices are allowed, but each car needs one, since the loop reads carPrices[i].
        EXPECT_GE(garage->carPrices.size(), static_cast<size_t>(cars->childCount()));
        EXPECT_EQ(garage->carPrices.front(), 0);  // the first car is everyone's
        for (int i = 0; i < cars->childCount(); ++i) {
            SCOPED_TRACE(i);
            // The same body hangs one level deeper in the garage, under "Model", than in the race.
            Node* shown = cars->GetChild(i)->Find("Model/Body");
            Node* raced = raceCars->GetChild(i)->Find("Body");
            ASSERT_TRUE(shown && raced);
            EXPECT_EQ(Look(*shown), Look(*raced));
            std::string name =
                raceCars->GetChild(i)->GetComponent<VelmorGameSet::MyPlayer>()->playerInfo.playerCarName;
            // The plates show the race name in capitals. The cast to unsigned char is needed
            // because toupper is undefined for negative char values other than EOF.
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            auto* plate = names->GetChild(i)->GetComponent<UiText>();
            ASSERT_NE(plate, nullptr);
            EXPECT_EQ(plate->text, name);
            // Prices must rise strictly, so two cars at the same price fail; the first car has no
            // predecessor to compare with.
            if (i > 0) {
                EXPECT_GT(garage->carPrices[i], garage->carPrices[i - 1]);
            }
        }
    }
    CleanUp(o);
}

TEST(SetAWalk, StoresExactlyTheKeysItsScreensWrite) {
    const testsupport::TempDir dataDir("velmor-set-a-walk");
    ASSERT_FALSE(dataDir.path().empty());
    const velmor::AppOptions o = Options(dataDir);
    {
        Engine engine;
        std::string error;
        ASSERT_TRUE(velmor::SetUpRuntime(o, engine, error)) << error;
        velmor::ScenarioRunner runner(engine, velmor::HeadlessHooks());
        const auto r = runner.RunFile(std::string(VELMOR_SOURCE_DIR) + "/tests/scenarios/seta_walk.txt");
        // Stops here with the runner's own description if a step failed, since the key list would
        // then only report a follow-on mismatch.
        ASSERT_TRUE(r.ok) << r.Describe("seta_walk.txt");
        // The whole list is compared, so a missing key and an extra one both fail. A new key has
        // to go in at its sorted place: digits first, then capitals, then small letters, which is
        // why isTiltCtrl is last.
        EXPECT_EQ(SettingsStore::Current().Keys(),
                  (std::vector<std::string>{"0CarUnlock", "4CarUnlock", "AllLevels", "AllVehicles",
                                            "AllVehiclesShowStatus", "PPAccept", "QualityValue", "RemoveAds",
                                            "RemoveAdsShowStatus", "SelectedCar", "SetMusic", "SetSound",
                                            "TotalGemEarned", "TotalGoldEarned", "UnlockAll", "isTiltCtrl"}));
    }
    CleanUp(o);
}

}  // namespace
