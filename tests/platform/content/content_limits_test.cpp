// Limits on what one content load may generate: mesh sizes, physics bodies and path samples are
// refused at load, with the file and JSON location, before anything is built; sizes at the edge
// still load and build.
#include "platform/content/content_limits.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/path/path_types.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_types.h"

using namespace platform;

namespace {

// Joins the copies with nothing between them. A caller building a JSON array therefore puts the
// comma inside `s` and adds a last item without one, since JSON allows no trailing comma.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// `n` nodes, each with a box body, as the items of a JSON array (no brackets).
std::string BodyNodes(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += std::string(i ? "," : "") + R"({"components":[{"type":"RigidBody"},{"type":"BoxCollider"}]})";
    return out;
}

// A scratch content folder with templates written by the test.
struct LimitsFixture : ::testing::Test {
    Engine engine;
    std::filesystem::path root;
    ContentSystem* library = nullptr;
    // Detached nodes from the latest Build, owned here. Members are destroyed in reverse order, so
    // being declared after `engine` means these nodes go before it does.
    std::vector<std::unique_ptr<Node>> roots;
    std::string error;

    void SetUp() override {
        SetLogEcho(false);
        Registry& reg = Registry::Global();
        RegisterRenderTypes(reg);
        RegisterPhysicsTypes(reg);
        RegisterPathTypes(reg);
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmor-limits-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // `root` can be taken from `tmpl` only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        std::filesystem::create_directories(root / "templates");
        std::filesystem::create_directories(root / "scenes");
        // 50 bodies in one template: five fit in a load, six do not.
        WriteTemplate("Crates", R"({"children":[)" + BodyNodes(50) + "]}");
        WriteTemplate("Floor",
                      R"({"components":[{"type":"MeshRenderer","primitive":"Plane","subdivisions":4}]})");
        library = &InstallContent(engine, root.string());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        SetLogEcho(true);
    }

    void WriteTemplate(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before a later line loads it.
        std::ofstream(root / "templates" / (name + ".json")) << text;
    }
    // Wraps the items in a scene document. The path is just the label that messages start with:
    // the text comes from memory, and no scenes/T.json is written.
    bool Build(const std::string& nodes) {
        roots.clear();
        error.clear();
        return BuildScene(R"({"name":"T","nodes":[)" + nodes + "]}", "scenes/T.json", roots, error);
    }
};

std::string Mesh(const std::string& fields) {
    return R"({"name":"M","components":[{"type":"MeshRenderer",)" + fields + "}]}";
}

TEST_F(LimitsFixture, OversizedContentIsRefusedAtLoadWithItsLocation) {
    const std::string fivePoints = R"("points":[[0,0,0],[10,0,0],[20,0,5],[30,0,0],[40,0,0]])";
    // A plane of n subdivisions has (n + 1)² vertices: 100001² is 10000200001, and 2147483647
    // gives 2^62, far beyond 32 bits. Five road points make four segments, so (4 × 2147483647 + 1)
    // × 2 is 17179869178. A plane of 1023 has 1048576 vertices: four of them exactly fill the
    // 4194304 of one load, and the fifth, nodes[4], is refused.
    struct Case {
        std::string nodes;
        // Matched as a substring, so a case may leave out the file name or the end of the message.
        std::string message;
    } cases[] = {
        {Mesh(R"("primitive":"Plane","subdivisions":100000)"),
         "scenes/T.json: nodes[0].components[0].subdivisions: a plane of 100000 subdivisions: the mesh "
         "would have 10000200001 vertices; at most 1048576 are allowed"},
        {Mesh(R"("primitive":"Plane","subdivisions":2147483647)"),
         "components[0].subdivisions: a plane of 2147483647 subdivisions: the mesh would have "
         "4611686018427387904 vertices"},
        {Mesh(R"("primitive":"Cylinder","segments":2147483647)"),
         "nodes[0].components[0].segments: a cylinder of 2147483647 segments: the mesh would have 8589934592 "
         "vertices"},
        {Mesh(R"("primitive":"Road","samplesPerSegment":2147483647,)" + fivePoints),
         "nodes[0].components[0].samplesPerSegment: a road of 5 points at 2147483647 samples per segment: "
         "the mesh would have 17179869178 vertices"},
        // The walls multiply the road's vertices: 74899 samples fit without them, not with them.
        {Mesh(R"("primitive":"Road","samplesPerSegment":18725,"wallHeight":1,)" + fivePoints),
         "a road of 5 points at 18725 samples per segment: the mesh would have 1048614 vertices"},
        // A template's small plane made huge by an override is blamed where the override is.
        {R"({"template":"Floor","components":[{"type":"MeshRenderer","subdivisions":5000}]})",
         "scenes/T.json: nodes[0].components[0].subdivisions: a plane of 5000 subdivisions"},
        // Each mesh fits; together they are too much for one load.
        {Repeat(Mesh(R"("primitive":"Plane","subdivisions":1023)") + ",", 4) +
             Mesh(R"("primitive":"Plane","subdivisions":1023)"),
         "scenes/T.json: nodes[4].components[0]: the meshes of one load would have more than 4194304 "
         "vertices (templates included)"},
        {BodyNodes(257), "scenes/T.json: nodes[256].components[0]: more than 256 physics bodies in one load"},
        {Repeat(R"({"template":"Crates"},)", 5) + R"({"template":"Crates"})",
         "scenes/T.json: nodes[5].template: more than 256 physics bodies in one load (templates included)"},
        {R"({"components":[{"type":"FollowerPath","samplesPerSegment":2147483647}]})",
         "nodes[0].components[0].samplesPerSegment: expected at most 1024 samples per segment, found "
         "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes.substr(0, 120));
        // Build clears `roots` first, which could lower the count by itself; the comparison holds
        // because no refused case leaves nodes there.
        const size_t objects = Object::LiveObjectCount();
        EXPECT_FALSE(Build(c.nodes));
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(Object::LiveObjectCount(), objects) << "a refused load builds nothing";
    }
}

TEST_F(LimitsFixture, ContentAtTheLimitsLoadsAndBuilds) {
    const std::string fivePoints = R"("points":[[0,0,0],[10,0,0],[20,0,5],[30,0,0],[40,0,0]])";
    // The bodies come to 5 × 50 + 6 = 256, exactly the limit, and the two meshes together stay
    // below the 4194304 vertices of one load. The comma that ends the last Crates item is followed
    // by the first body node.
    ASSERT_TRUE(Build(Mesh(R"("primitive":"Plane","subdivisions":1023)") + "," +
                      Mesh(R"("primitive":"Road","samplesPerSegment":18724,"wallHeight":1,)" + fivePoints) +
                      "," + Repeat(R"({"template":"Crates"},)", 5) + BodyNodes(6)))
        << error;
    Scene* scene = engine.CreateScene("T");
    for (auto& r : roots) scene->AddRoot(std::move(r));
    engine.Frame();
    std::vector<MeshRenderer*> meshes = engine.FindComponents<MeshRenderer>();
    ASSERT_EQ(meshes.size(), 2u);
    ASSERT_NE(meshes[0]->meshData(), nullptr);
    // 1024 × 1024 is 1048576: a count equal to the limit is accepted.
    EXPECT_EQ(meshes[0]->meshData()->vertexCount(), mesh_limits::kMaxVertices);
    ASSERT_NE(meshes[1]->meshData(), nullptr);
    // Four segments of 18724 samples plus the end point make 74897 rows of 14 vertices, 1048558 in
    // all. One more sample per segment adds 4 × 14 = 56 and gives the 1048614 refused above.
    EXPECT_EQ(meshes[1]->meshData()->vertexCount(), 14u * (4u * 18724u + 1u));
    EXPECT_EQ(engine.FindComponents<RigidBody>().size(), content::kMaxBodies);
}

TEST_F(LimitsFixture, ATemplateBeyondTheLimitsFailsWhereverItIsUsed) {
    // Five Crates bring the count to 250 bodies and the sixth would make 300, so children[5] is
    // the one blamed.
    WriteTemplate("Warehouse",
                  R"({"children":[)" + Repeat(R"({"template":"Crates"},)", 5) + R"({"template":"Crates"}]})");
    library->ClearCache();
    EXPECT_FALSE(Build(R"({"template":"Warehouse"})"));
    // The blame goes to the place inside the template that passes the limit; the scene that asked
    // for the template follows in parentheses.
    EXPECT_NE(error.find("templates/Warehouse.json: children[5].template: more than 256 physics bodies"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("(used by scenes/T.json: nodes[0].template)"), std::string::npos) << error;
    LogCapture log;
    // Instantiate has no error argument: a refusal shows as a null result and a log line.
    EXPECT_EQ(Instantiate("Warehouse"), nullptr);
    EXPECT_TRUE(log.Contains("more than 256 physics bodies")) << "run-time instantiation is refused too";
}

}  // namespace
