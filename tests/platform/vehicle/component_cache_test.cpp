// The remembered component lookup gives what a fresh GetComponent gives, whatever happens to the
// node's components between two lookups.
#include "platform/vehicle/component_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace platform;

namespace {

struct Marker : Behaviour {};

struct CachedLookup : ::testing::Test {
    Engine engine;
    Node* a = nullptr;
    Node* b = nullptr;
    void SetUp() override {
        SetLogEcho(false);
        a = engine.CreateNode("A");
        b = engine.CreateNode("B");
    }
    void TearDown() override { SetLogEcho(true); }
    // The last component of `n` of type T.
    template <typename T>
    static T* Last(Node* n) {
        T* found = nullptr;
        for (auto& c : n->components())
            if (auto* t = dynamic_cast<T*>(c.get()); t && !t->destroyed()) found = t;
        return found;
    }
};

TEST_F(CachedLookup, AgreesWithAFreshLookupAfterEveryChange) {
    using Step = std::function<void(CachedLookup&)>;
    struct Case {
        const char* label;
        std::vector<Step> steps;  // each followed by a lookup; `frame` steps also end a frame
    };
    const Step frame = [](CachedLookup& t) { t.engine.Frame(); };
    const Step addSource = [](CachedLookup& t) { t.a->AddComponent<AudioSource>(); };
    const Step addMarker = [](CachedLookup& t) { t.a->AddComponent<Marker>(); };
    const Step dropFirstSource = [](CachedLookup& t) { Engine::Destroy(t.a->GetComponent<AudioSource>()); };
    const Step dropLastMarker = [](CachedLookup& t) { Engine::Destroy(Last<Marker>(t.a)); };
    const std::vector<Case> cases = {
        {"none, then one is added", {addMarker, addSource}},
        {"none, then one is added after a frame", {addMarker, frame, addSource, frame}},
        {"the one found is destroyed while another waits behind it",
         {addSource, addSource, dropFirstSource, frame, dropFirstSource, frame}},
        // Between two lookups the list keeps its length and only its last entry tells the change.
        {"one other taken out and a source put in, same length",
         {addMarker, addMarker,
          [&](CachedLookup& t) {
              dropLastMarker(t);
              frame(t);
              addSource(t);
          }}},
        {"one other destroyed and a source added in the same frame",
         {addMarker, addMarker, dropLastMarker, addSource, frame}},
        {"a source behind the one found changes nothing", {addSource, addMarker, addSource, frame}},
        {"everything goes", {addSource, addMarker, dropFirstSource, dropLastMarker, frame}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CachedComponent<AudioSource> cache;
        EXPECT_EQ(cache.Get(a), a->GetComponent<AudioSource>());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            c.steps[i](*this);
            EXPECT_EQ(cache.Get(a), a->GetComponent<AudioSource>()) << "after step " << i;
        }
        // Clear the node for the next case.
        for (auto& comp : a->components()) Engine::Destroy(comp.get());
        engine.Frame();
    }
}

TEST_F(CachedLookup, FollowsTheNodeItIsAskedAbout) {
    auto* onA = a->AddComponent<AudioSource>();
    CachedComponent<AudioSource> cache;
    EXPECT_EQ(cache.Get(a), onA);
    EXPECT_EQ(cache.Get(b), nullptr) << "another node without one";
    auto* onB = b->AddComponent<AudioSource>();
    EXPECT_EQ(cache.Get(b), onB);
    EXPECT_EQ(cache.Get(nullptr), nullptr);
    EXPECT_EQ(cache.Get(a), onA);
    // The node itself goes and a new one may take its memory: the handle tells them apart.
    Engine::Destroy(a);
    engine.Frame();
    Node* fresh = engine.CreateNode("Fresh");
    EXPECT_EQ(cache.Get(fresh), nullptr);
}

}  // namespace
