// The vehicle and map screens on the shipped content: one vehicle roster (the race's cars are the
// vehicle screen's models, in order, with the same bodies and names), one level roster (the map
// buttons, the race's levels and the landscape scenes agree), and the way from the vehicle screen
// through the map screen into a race, tapped as a player would, under the loading overlay.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/MapSelection.h"
#include "frontend/MyLoading.h"
#include "frontend/VehicleSelectionManager.h"
#include "integration/content_fixture.h"
#include "opponents/MyAI.h"
#include "platform/content/content.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text_mesh.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"
#include "platform/vehicle/vehicle_controller.h"
#include "race/MyPlayer.h"
#include "state/MyGlobalValues.h"
#include "state/StoredKeys.h"

namespace contenttest {
namespace {

using namespace VelmorGameSet;

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class MenuContent : public ContentTest {
protected:
    std::vector<std::unique_ptr<Node>> raceRoots;  // the race scene built but not entered

    std::filesystem::path Content() const { return velmor::ContentRoot(velmor::AppOptions{}); }

    void BuildRace() {
        std::string error;
        BuildOptions o;
        o.library = engine->FindSystem<ContentSystem>();
        ASSERT_TRUE(BuildScene(ReadFile(Content() / "scenes" / "Racing.json"), "scenes/Racing.json",
                               raceRoots, error, o))
            << error;
    }
    Node* RaceRoot(const std::string& name) const {
        for (auto& r : raceRoots)
            if (r->name() == name) return r.get();
        return nullptr;
    }

    // A tap as the player makes it: down on the element's centre, a frame, up, a frame. The
    // element must be the one the finger lands on.
    void Tap(const std::string& path) {
        Node* n = At(path);
        ASSERT_NE(n, nullptr) << path;
        std::string error;
        ASSERT_TRUE(UiSystem::Current()->TouchDownOn(n, error)) << path << ": " << error;
        engine->Frame(kFrame);
        ASSERT_TRUE(UiSystem::Current()->TouchUpOn(n, error)) << path << ": " << error;
        engine->Frame(kFrame);
    }
    void Wait(double seconds) { engine->RunFor(seconds, kFrame); }
    bool Active(const std::string& path) const {
        Node* n = At(path);
        return n && n->activeInHierarchy();
    }
    std::string Text(const std::string& path) const {
        Node* n = At(path);
        auto t = n ? UiSystem::ReadText(n) : std::nullopt;
        return t ? *t : "<none>";
    }
};

// The meshes under a body, in order: what they are, where, and in which colour.
std::vector<std::string> BodyLook(const Node& body) {
    std::vector<std::string> look;
    for (const auto& part : body.children()) {
        const auto* mesh = part->GetComponent<MeshRenderer>();
        std::ostringstream s;
        s << part->name() << " " << (mesh ? mesh->primitive : "-");
        if (mesh)
            s << " " << mesh->size.x << "," << mesh->size.y << "," << mesh->size.z << " r" << mesh->radius
              << " h" << mesh->height << " c" << mesh->color.x << "," << mesh->color.y << ","
              << mesh->color.z;
        const Vec3 p = part->localPosition(), e = part->localEulerAngles();
        s << " at " << p.x << "," << p.y << "," << p.z << " turned " << e.x << "," << e.y << "," << e.z;
        look.push_back(s.str());
    }
    return look;
}

TEST_F(MenuContent, OneVehicleRosterForTheRaceAndTheVehicleScreen) {
    BuildRace();
    Node* cars = RaceRoot("cars");
    ASSERT_NE(cars, nullptr);
    ASSERT_TRUE(engine->LoadScene("VehicleSelection"));
    engine->Frame(kFrame);
    auto* screen = engine->FindComponent<VehicleSelectionManager>();
    ASSERT_NE(screen, nullptr);
    Node* models = screen->vehicles.get();
    ASSERT_NE(models, nullptr);

    ASSERT_EQ(cars->childCount(), 5);
    ASSERT_EQ(models->childCount(), cars->childCount());
    std::set<std::string> carNames, bodies;
    std::set<float> topSpeeds, accelerations, grips;
    for (int i = 0; i < cars->childCount(); ++i) {
        Node* car = cars->GetChild(i);
        Node* model = models->GetChild(i);
        SCOPED_TRACE(car->name());
        EXPECT_EQ(model->name(), car->name());
        EXPECT_EQ(model->activeSelf(), i == 0);

        auto* player = car->GetComponent<MyPlayer>();
        ASSERT_NE(player, nullptr);
        const std::string name = player->playerInfo.playerCarName;
        carNames.insert(name);
        Node* label = model->Find("Name");
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->GetComponent<TextMesh>(), nullptr);
        EXPECT_EQ(label->GetComponent<TextMesh>()->text, Upper(name));

        Node* raceBody = car->Find("Body");
        Node* shownBody = model->Find("Model/Body");
        ASSERT_TRUE(raceBody && shownBody);
        const auto look = BodyLook(*raceBody);
        EXPECT_FALSE(look.empty());
        EXPECT_EQ(BodyLook(*shownBody), look);
        bodies.insert(look.front());

        auto* vc = car->GetComponent<VehicleController>();
        auto* rb = car->GetComponent<RigidBody>();
        ASSERT_TRUE(vc && rb);
        topSpeeds.insert(vc->maxSpeed);
        accelerations.insert(vc->engineTorque / rb->mass);
        grips.insert(vc->tyreGrip);
    }
    // Every vehicle looks, and drives, unlike the others.
    EXPECT_EQ(carNames.size(), 5u);
    EXPECT_EQ(bodies.size(), 5u);
    EXPECT_EQ(topSpeeds.size(), 5u);
    EXPECT_EQ(accelerations.size(), 5u);
    EXPECT_EQ(grips.size(), 5u);
}

TEST_F(MenuContent, OneLevelRosterForTheMapButtonsTheRaceAndTheLandscapes) {
    BuildRace();
    Node* levels = RaceRoot("lvlsData");
    ASSERT_NE(levels, nullptr);
    ASSERT_TRUE(engine->LoadScene("MapSelection"));
    auto* screen = engine->FindComponent<MapSelection>();
    ASSERT_NE(screen, nullptr);

    std::set<int> roster;
    for (int i = 0; i < levels->childCount(); ++i) roster.insert(i);
    EXPECT_EQ(screen->MapIndexes(), roster);
    EXPECT_EQ(roster.size(), 4u);

    // Each map's landscape is a scene that brings the race; every such scene serves a map.
    std::set<std::string> used, landscapes;
    for (int map : roster) used.insert(MapSelection::EnvSceneName(map));
    for (const auto& f : std::filesystem::directory_iterator(Content() / "scenes"))
        if (ReadFile(f.path()).find("\"VelmorGameSet.EnvManager\"") != std::string::npos)
            landscapes.insert(f.path().stem().string());
    EXPECT_EQ(used, landscapes);
}

// The level list's racing cards are the race's levels, one card per level, named by its index.
TEST_F(MenuContent, LevelListsRacingCardsAreTheRacesLevels) {
    BuildRace();
    Node* levels = RaceRoot("lvlsData");
    ASSERT_NE(levels, nullptr);
    ASSERT_TRUE(engine->LoadScene("LevelSelection"));
    Node* cards = At("/LevelCanvas/RacingLevels/Viewport/Content");
    ASSERT_NE(cards, nullptr);
    ASSERT_EQ(cards->childCount(), levels->childCount());
    for (int i = 0; i < cards->childCount(); ++i) EXPECT_EQ(cards->GetChild(i)->name(), std::to_string(i));
}

// A fresh install, tapped through: the vehicle screen, the map screen with 2 laps and 3
// opponents on map 01, and the snow landscape with the race on top, each change under the
// loading overlay. No touch lands anywhere but on the button it was aimed at.
TEST_F(MenuContent, FromTheVehicleScreenIntoARaceUnderTheLoadingOverlay) {
    ASSERT_TRUE(engine->LoadScene("VehicleSelection"));
    // The kept loading overlay, as the start scene carries it.
    Node* overlayNode = engine->CreateNode("LoadingOverlay");
    auto* overlay = overlayNode->AddComponent<Canvas>();
    overlay->SetEnabled(false);
    auto* bar = overlayNode->CreateChild("Bar")->AddComponent<UiImage>();
    auto* loading = overlayNode->AddComponent<MyLoading>();
    loading->loadingBar = bar;
    LogCapture log;
    // What the run itself logs depends on what ran before in the process (a navigation mesh
    // already built in memory is not built again): a line of the test's own shows the capture is
    // listening, so the check for warnings below cannot pass on a deaf capture.
    platform::Log("menu run starts");
    Wait(1.0);

    EXPECT_EQ(SettingsStore::Current().GetInt(Keys::VehicleLockStatus(0)), 1);
    EXPECT_TRUE(Active("/SelectionCanvas/PlayBtn"));
    EXPECT_FALSE(Active("/SelectionCanvas/WatchVideoBtn"));
    Tap("/SelectionCanvas/RightBtn");
    EXPECT_TRUE(Active("/vehicles/Car1"));
    EXPECT_FALSE(Active("/vehicles/Car0"));
    EXPECT_FALSE(Active("/SelectionCanvas/PlayBtn"));
    EXPECT_EQ(Text("/SelectionCanvas/WatchVideoBtn/Label"), "Watch Video");
    Wait(0.4);
    Tap("/SelectionCanvas/LeftBtn");  // too soon after the last press
    EXPECT_TRUE(Active("/vehicles/Car1"));
    Wait(0.3);
    Tap("/SelectionCanvas/LeftBtn");
    EXPECT_TRUE(Active("/vehicles/Car0"));
    EXPECT_TRUE(Active("/SelectionCanvas/PlayBtn"));

    Tap("/SelectionCanvas/PlayBtn");
    EXPECT_TRUE(overlay->enabled());
    ASSERT_GE(RunUntil([this] { return engine->activeSceneName() == "MapSelection"; }, 30), 0);
    engine->Frame(kFrame);
    EXPECT_FALSE(overlay->enabled());  // the map screen takes it down
    EXPECT_EQ(MyGlobalValues::selectedVehicle, 0);

    EXPECT_EQ(Text("/MapCanvas/LapsSettings/Value"), "1");
    EXPECT_EQ(Text("/MapCanvas/AICarsSettings/Value"), "5");
    EXPECT_EQ(Text("/MapCanvas/DifficultySettings/Value"), "MEDIUM");
    Tap("/MapCanvas/FreeRideTab");
    EXPECT_FALSE(Active("/MapCanvas/LapsSettings"));
    EXPECT_TRUE(Active("/MapCanvas/FreeRideMaps"));
    EXPECT_FALSE(Active("/MapCanvas/RaceMaps"));
    Tap("/MapCanvas/RaceTab");
    EXPECT_TRUE(Active("/MapCanvas/LapsSettings"));
    EXPECT_EQ(MyGlobalValues::selectedMode, 0);
    Tap("/MapCanvas/LapsSettings/RightBtn");
    Tap("/MapCanvas/AICarsSettings/LeftBtn");
    Tap("/MapCanvas/AICarsSettings/LeftBtn");
    EXPECT_EQ(Text("/MapCanvas/LapsSettings/Value"), "2");
    EXPECT_EQ(Text("/MapCanvas/AICarsSettings/Value"), "3");
    EXPECT_FALSE(Active("/MapCanvas/StatisticsPanel"));
    Tap("/MapCanvas/RaceMaps/01");
    EXPECT_EQ(MyGlobalValues::selectedMap, 1);
    EXPECT_TRUE(Active("/MapCanvas/StatisticsPanel"));

    Tap("/MapCanvas/StatisticsPanel/PlayBtn");
    EXPECT_TRUE(overlay->enabled());
    EXPECT_EQ(MyGlobalValues::currentSceneName, "SnowEnv");
    ASSERT_GE(RunUntil([this] { return engine->FindScene("Racing") != nullptr; }, 60), 0);
    EXPECT_EQ(engine->activeSceneName(), "SnowEnv");
    ASSERT_NE(loading->currentLoad(), nullptr);
    EXPECT_EQ(loading->currentLoad()->sceneName, "SnowEnv");
    engine->Frame(kFrame);
    EXPECT_FALSE(overlay->enabled());  // the race takes it down when it starts
    EXPECT_EQ(MyGlobalValues::totalLaps, 2);
    EXPECT_EQ(MyGlobalValues::totalAICars, 3);
    EXPECT_EQ(engine->FindComponents<MyAI>().size(), 3u);
    EXPECT_TRUE(Active("/cars/Car0"));

    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().front(), "menu run starts");
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.rfind("Warning:", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("Error:", 0), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace contenttest
