// Content loading: a 2,000-node scene from JSON text to live nodes in a scene (parse, validate,
// build, resolve references, enter with the lifecycle), its parts, and run-time instantiation
// of a cached template.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_folder.h"
#include "platform/content/content.h"
#include "platform/content/json_reader.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

using namespace platform;

namespace {

class Spinner : public Behaviour {
public:
    float speed = 0;
    Vec3 axis{0, 1, 0};
    std::string clip;
    Ref<Node> target;
    int created = 0;
    void OnCreate() override { ++created; }
};

class Linker : public Behaviour {
public:
    Ref<Spinner> spinner;
    std::vector<Ref<Node>> stops;
    ActionList onDone;
};

void RegisterBenchTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry& reg = Registry::Global();
    reg.Type<Spinner>("Bench.Spinner")
        .Field("speed", &Spinner::speed)
        .Field("axis", &Spinner::axis)
        .Field("clip", &Spinner::clip)
        .Field("target", &Spinner::target);
    reg.Type<Linker>("Bench.Linker")
        .Field("spinner", &Linker::spinner)
        .Field("stops", &Linker::stops)
        .Field("onDone", &Linker::onDone);
}

// 40 groups of 50 nodes (2,000 in all): every node has a spinner; every other one links to its
// neighbour by "path#Type", to the first group by an absolute path, and carries an action list.
std::string SceneText(int groups = 40, int perGroup = 49) {
    std::string s = R"({"name":"Bench","nodes":[)";
    for (int g = 0; g < groups; ++g) {
        s += (g ? "," : "");
        s += R"({"name":"Group)" + std::to_string(g) + R"(","position":[)" + std::to_string(g) +
             R"(,0,0],"components":[{"type":"Bench.Spinner","speed":1}],"children":[)";
        for (int i = 0; i < perGroup; ++i) {
            s += (i ? "," : "");
            s +=
                R"({"name":"N)" + std::to_string(i) + R"(","position":[0,)" + std::to_string(i) +
                R"(,0],"rotation":[0,90,0],"tag":"Prop","layer":4,"components":[{"type":"Bench.Spinner","speed":2.5,"axis":[0,1,0],"clip":"hum","target":"/Group0/N0"})";
            if (i % 2 == 1)
                s +=
                    R"(,{"type":"Bench.Linker","spinner":"../N)" + std::to_string(i - 1) +
                    R"(#Bench.Spinner","stops":["/Group0","..","../N0"],"onDone":[{"target":"..","call":"SetActive","arg":false}]})";
            s += "]}";
        }
        s += "]}";
    }
    return s + "]}";
}

void BM_EnterSceneFromJson(benchmark::State& state) {
    SetLogEcho(false);
    RegisterBenchTypes();
    const std::string text = SceneText();
    Engine engine;
    size_t nodes = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Node>> roots;
        std::string error;
        if (!BuildScene(text, "Bench.json", roots, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        Scene* scene = engine.CreateScene("Bench");
        for (auto& r : roots) scene->AddRoot(std::move(r));
        nodes = engine.componentCount();
        state.PauseTiming();
        engine.CreateScene("Empty");  // the old scene goes at the end of the next frame
        engine.Frame();
        state.ResumeTiming();
    }
    state.counters["nodes"] = 2000;
    state.counters["components"] = static_cast<double>(nodes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EnterSceneFromJson)->Unit(benchmark::kMillisecond);

void BM_BuildSceneDetached(benchmark::State& state) {
    SetLogEcho(false);
    RegisterBenchTypes();
    const std::string text = SceneText();
    for (auto _ : state) {
        std::vector<std::unique_ptr<Node>> roots;
        std::string error;
        benchmark::DoNotOptimize(BuildScene(text, "Bench.json", roots, error));
    }
}
BENCHMARK(BM_BuildSceneDetached)->Unit(benchmark::kMillisecond);

// The JSON parse alone (document with limits), for comparison with the whole build.
void BM_ParseSceneJson(benchmark::State& state) {
    const std::string text = SceneText();
    for (auto _ : state) {
        content::JsonDocument doc;
        std::string error;
        benchmark::DoNotOptimize(doc.Parse(text, "Bench.json", error));
    }
}
BENCHMARK(BM_ParseSceneJson)->Unit(benchmark::kMillisecond);

void BM_InstantiateCachedTemplate(benchmark::State& state) {
    SetLogEcho(false);
    RegisterBenchTypes();
    namespace fs = std::filesystem;
    const fs::path root = velmor::bench::BenchFolder("velmor_bench_content");
    fs::create_directories(root / "templates");
    {
        // One group of the scene above (50 nodes), its absolute paths made relative: at run time
        // absolute paths name nodes of the loaded scenes.
        std::string scene = SceneText(1, 49);
        std::string node = scene.substr(scene.find("[{") + 1);
        node = node.substr(0, node.size() - 2);
        auto replaceAll = [&](const std::string& from, const std::string& to) {
            for (size_t at = node.find(from); at != std::string::npos; at = node.find(from, at + to.size()))
                node.replace(at, from.size(), to);
        };
        replaceAll("\"/Group0/N0\"", "\"../N0\"");
        replaceAll("\"/Group0\"", "\"..\"");
        std::ofstream(root / "templates" / "Group.json") << node;
    }
    Engine engine;
    InstallContent(engine, root.string());
    Node* parent = engine.CreateNode("Spawn");
    int n = 0;
    for (auto _ : state) {
        Node* made = Instantiate("Group", parent);
        if (!made) {
            state.SkipWithError("Instantiate failed");
            break;
        }
        if (++n % 64 == 0) {
            state.PauseTiming();
            for (int i = 0; i < parent->childCount(); ++i) Engine::Destroy(parent->GetChild(i));
            engine.Frame();
            state.ResumeTiming();
        }
    }
    state.counters["nodes"] = 50;
    fs::remove_all(root);
}
BENCHMARK(BM_InstantiateCachedTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
