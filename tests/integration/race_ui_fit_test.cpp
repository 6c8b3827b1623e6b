// The race screen on phones of every shape: at each size the controls, the read-outs and the
// minimap stay on the screen and apart, in both places of the pedal cluster; the preparation
// cover hides the read-outs; the objective line clears them and the start banner's middle band.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "integration/content_fixture.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "race/GameManager.h"

namespace contenttest {
namespace {

using namespace VelmorGameSet;

// Opens a race at five screen sizes and compares rectangles in screen pixels, with the origin at
// the top left and y growing downwards. Lay refreshes the layout and turns node paths into named
// rectangles, which Overlap and Inside then judge; the minimap's camera viewport is converted to
// the same coordinates. The cover is checked first, as the scene opens; then the controls are
// switched on and measured in both pedal arrangements, and the objective line comes last.
struct Screen {
    const char* name;
    int width, height;
};

// GoogleTest finds this through the argument's namespace and uses it to print the parameter in
// failure messages, as in "4:3 (1024x768)".
void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.name << " (" << s.width << "x" << s.height << ")";
}

// The strict comparisons let rectangles share an edge: one ending at x = 100 and another starting
// there do not overlap.
bool Overlap(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const UiRect& r, float w, float h) {
    const float slack = 0.5f;
    return r.x >= -slack && r.y >= -slack && r.x + r.width <= w + slack && r.y + r.height <= h + slack;
}

struct Placed {
    std::string name;
    UiRect rect;
};

class RaceUiFit : public ContentTest, public ::testing::WithParamInterface<Screen> {
protected:
    // Runs the layout again on each call, so the rectangles reflect what is active now. A path
    // without a node or a rectangle records a failure and is skipped, which leaves the result
    // shorter than the input; the test compares sizes before it indexes the result.
    std::vector<Placed> Lay(const std::vector<std::string>& paths) {
        UiSystem* ui = UiSystem::Current();
        std::vector<Placed> out;
        if (!ui) return out;
        ui->Layout();
        for (const std::string& p : paths) {
            Node* n = At(p);
            EXPECT_NE(n, nullptr) << p;
            if (!n) continue;
            auto r = ui->ScreenRectOf(n);
            EXPECT_TRUE(r.has_value()) << p << " is not laid out";
            if (r) out.push_back({p, *r});
        }
        return out;
    }
};

TEST_P(RaceUiFit, ControlsAndReadOutsStayApart) {
    const Screen s = GetParam();
    Application::SetResolution(s.width, s.height, false);
    ASSERT_TRUE(OpenRace(0, 3, 5));
    GameManager* gm = GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);

    // The cover during preparation fills the screen and sits over the read-outs.
    ASSERT_NE(At("/RaceUI/PreparingLvlPanel/LoadingPanel"), nullptr);
    EXPECT_TRUE(At("/RaceUI/PreparingLvlPanel/LoadingPanel")->activeInHierarchy());
    const auto cover = Lay({"/RaceUI/PreparingLvlPanel/LoadingPanel"});
    ASSERT_EQ(cover.size(), 1u);
    EXPECT_LE(cover[0].rect.x, 0.5f);
    EXPECT_LE(cover[0].rect.y, 0.5f);
    EXPECT_GE(cover[0].rect.width, w - 1);
    EXPECT_GE(cover[0].rect.height, h - 1);
    auto* prep = At("/RaceUI/PreparingLvlPanel")->GetComponent<Canvas>();
    auto* hud = At("/RaceUI/HUDCanvas")->GetComponent<Canvas>();
    ASSERT_TRUE(prep && hud);
    EXPECT_GT(prep->sortOrder, hud->sortOrder);

    // Every control and read-out the race shows once it runs.
    gm->controlsCanvas->SetEnabled(true);
    gm->uiBtnsCanvas->SetEnabled(true);
    gm->gasBtnObj->SetActive(true);
    const std::vector<std::string> readOuts = {"/RaceUI/HUDCanvas/SpeedPanel", "/RaceUI/HUDCanvas/RacePanel"};
    std::vector<std::string> all = {"/RaceUI/ControlsCanvas/LeftBtn",
                                    "/RaceUI/ControlsCanvas/RightBtn",
                                    "/RaceUI/ControlsCanvas/CarRightCtrl/BrakeBtn",
                                    "/RaceUI/ControlsCanvas/CarRightCtrl/GasBtn",
                                    "/RaceUI/UiBtnsCanvas/NosBtn",
                                    "/RaceUI/UiBtnsCanvas/NosBtnLeft",
                                    "/RaceUI/UiBtnsCanvas/PauseBtn",
                                    "/RaceUI/UiBtnsCanvas/RespawnBtn",
                                    "/RaceUI/UiBtnsCanvas/AutoRaceBtn"};
    all.insert(all.end(), readOuts.begin(), readOuts.end());

    // The minimap is a camera's viewport (fractions from the bottom left).
    Camera* map = At("/MiniMap/MapCamera")->GetComponentInChildren<Camera>();
    ASSERT_NE(map, nullptr);
    // The viewport's y counts from the bottom and UiRect's from the top, so the top edge is 1 - y
    // - height. With y = 0.7, height 0.25 and a 1000 pixel screen, the top is at 50.
    const UiRect mapRect{map->rect.x * w, (1 - map->rect.y - map->rect.w) * h, map->rect.z * w,
                         map->rect.w * h};

    for (bool autoRace : {true, false}) {
        gm->HandleRaceBrakeBtns(autoRace);
        std::vector<Placed> placed = Lay(all);
        ASSERT_EQ(placed.size(), all.size());
        // Added after the size check because it has no UI path; adding it earlier would upset the
        // count.
        placed.push_back({"minimap", mapRect});
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(Inside(placed[i].rect, w, h))
                << s.name << ": " << placed[i].name << " leaves the screen";
            // Starting at i + 1 tests each pair once: 11 nodes and the minimap give 66 pairs.
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(Overlap(placed[i].rect, placed[j].rect))
                    << s.name << (autoRace ? " (auto-race)" : " (pedals)") << ": " << placed[i].name
                    << " overlaps " << placed[j].name;
        }
    }

    // The objective line (shown before the start) clears the read-outs, the minimap and the
    // screen's middle band where the start banner stands.
    Node* objective = At("/RaceUI/PreparingLvlPanel/Objective");
    ASSERT_NE(objective, nullptr);
    objective->SetActive(true);
    std::vector<Placed> shown = Lay({"/RaceUI/PreparingLvlPanel/Objective"});
    ASSERT_EQ(shown.size(), 1u);
    const UiRect line = shown[0].rect;
    EXPECT_TRUE(Inside(line, w, h)) << s.name;
    // y grows downwards, so the line's top edge must lie in the lowest quarter: below 810 on a
    // 1080 high screen.
    EXPECT_GT(line.y, h * 0.75f) << s.name << ": the objective covers the middle of the view";
    for (const Placed& p : Lay(readOuts))
        EXPECT_FALSE(Overlap(line, p.rect)) << s.name << ": objective over " << p.name;
    EXPECT_FALSE(Overlap(line, mapRect)) << s.name;
}

INSTANTIATE_TEST_SUITE_P(Phones, RaceUiFit,
                         ::testing::Values(Screen{"4:3", 1024, 768}, Screen{"16:10", 1280, 800},
                                           Screen{"19.5:9", 2340, 1080}, Screen{"21:9", 2520, 1080},
                                           Screen{"700x700", 700, 700}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in test
                             // names, so "19.5:9" becomes "19_5_9". The results must also stay
                             // distinct from one another.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ':' || c == '.') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace contenttest
