// UI costs on a screen of 500 touchable elements (20 panels of 25 buttons, each with a label):
// hit-testing one touch, laying the screen out, building the draw list, and a whole frame that
// routes a tap.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/input/input_feed.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_text.h"

using namespace platform;

namespace {

constexpr int kPanels = 20, kPerPanel = 25;

// Both anchors and the pivot share one corner, so r's x and y serve directly as the position and
// its width and height as the size.
Node* Element(Node* parent, const std::string& name, UiRect r) {
    Node* n = parent->CreateChild(name);
    auto* rt = n->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(0, 0);
    rt->anchoredPosition = Vec2(r.x, r.y);
    rt->sizeDelta = Vec2(r.width, r.height);
    return n;
}

struct Screen {
    Engine engine;
    UiSystem* ui = nullptr;
    Screen() {
        Application::SetResolution(1920, 1080, false);
        Node* root = engine.CreateNode("Menu");
        root->AddComponent<Canvas>();
        for (int p = 0; p < kPanels; ++p) {
            // Panels stack without gaps: the last starts at 19 * 40 = 760 and ends at 800, leaving
            // the rest of the 1080 high screen empty.
            Node* panel = Element(root, "Panel" + std::to_string(p), {0, p * 40.0f, 1280, 40});
            for (int b = 0; b < kPerPanel; ++b) {
                // 25 columns of 51.2 fill the panel's 1280. The 1 unit inset leaves gaps between
                // buttons, so a point inside a panel can still miss them all.
                Node* n = Element(panel, "Button" + std::to_string(b), {b * 51.2f + 1, 1, 49, 38});
                n->AddComponent<UiImage>();
                n->AddComponent<Button>();
                Node* label = Element(n, "Label", {0, 0, 49, 38});
                label->AddComponent<UiText>()->text = std::to_string(p * kPerPanel + b);
            }
        }
        ui = UiSystem::Current();
        // The hit-test and draw-list benchmarks never call Layout themselves; they work on the
        // rectangles this call computes.
        ui->Layout();
    }
};

void BM_HitTest500_Random(benchmark::State& state) {
    Screen s;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, 1920), y(0, 1080);
    std::vector<Vec2> points(1024);
    for (auto& p : points) p = Vec2(x(rng), y(rng));
    size_t i = 0;
    // The mask wraps the index over the 1,024 prepared points, which works because that count is a
    // power of two; it keeps random number generation out of the timing.
    for (auto _ : state) benchmark::DoNotOptimize(s.ui->HitTest(points[i++ & 1023]));
    state.counters["targets"] = static_cast<double>(s.ui->targetCount());
}
BENCHMARK(BM_HitTest500_Random);

// Below every element: the whole list is searched.
void BM_HitTest500_Miss(benchmark::State& state) {
    Screen s;
    for (auto _ : state) benchmark::DoNotOptimize(s.ui->HitTest(Vec2(1900, 1070)));
}
BENCHMARK(BM_HitTest500_Miss);

void BM_Layout500(benchmark::State& state) {
    Screen s;
    for (auto _ : state) s.ui->Layout();
    state.counters["nodes"] = static_cast<double>(s.ui->laidOutCount());
}
BENCHMARK(BM_Layout500);

void BM_DrawList500(benchmark::State& state) {
    Screen s;
    // Nothing in the screen changes between iterations, so each one rebuilds the list from the
    // same layout.
    for (auto _ : state) s.ui->BuildDrawList();
    state.counters["commands"] = static_cast<double>(s.ui->drawList().commands.size());
}
BENCHMARK(BM_DrawList500);

// Whole engine frames with a finger going down or up each frame (layout, hit test, routing).
void BM_FrameWithTap500(benchmark::State& state) {
    Screen s;
    bool down = false;
    for (auto _ : state) {
        // The touch is fed before the frame that handles it, and a full tap spans two iterations,
        // so the figure averages press and release frames. The point lies in panel 12 (y 480 to
        // 520) and column 13 (x 666.6 to 715.6), which is button 12 * 25 + 13 = 313.
        if (down)
            InputFeed::TouchUp(1, Vec2(700, 500));
        else
            InputFeed::TouchDown(1, Vec2(700, 500));
        down = !down;
        s.engine.Frame();
    }
}
BENCHMARK(BM_FrameWithTap500);

}  // namespace
