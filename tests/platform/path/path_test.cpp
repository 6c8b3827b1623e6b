// Path follower on a square loop of four waypoints 100 m apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/path/path_follower.h"

namespace platform {
// The closest point by a plain scan of every segment in path order, the first at the least
// distance winning: what the search that skips runs and parts must find, to the bit.
struct FollowerPathProbe {
    static float PlainClosest(const FollowerPath& path, Vec3 p) {
        path.length();  // brings the samples up to date
        const auto& s = path.samples_;
        if (s.size() < 2) return 0;
        float best = 1e30f, along = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            const Vec3 a = s[i - 1].point, ab = s[i].point - a;
            const float len2 = glm::dot(ab, ab);
            const float t = len2 > 1e-9f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const float dist = glm::length(p - (a + ab * t));
            if (dist < best) {
                best = dist;
                along = s[i - 1].distance + (s[i].distance - s[i - 1].distance) * t;
            }
        }
        return along;
    }
};
}  // namespace platform

using namespace platform;

namespace {

struct Loop : ::testing::Test {
    Engine engine;
    FollowerPath* path = nullptr;
    PathFollower* car = nullptr;
    void SetUp() override {
        Node* p = engine.CreateNode("Path");
        const Vec3 corners[] = {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}};
        for (int i = 0; i < 4; ++i) p->CreateChild("wp" + std::to_string(i))->SetPosition(corners[i]);
        path = p->AddComponent<FollowerPath>();
        Node* c = engine.CreateNode("Car");
        car = c->AddComponent<PathFollower>();
        car->path = path;
        car->speed = 20;
    }
};

TEST_F(Loop, ClosedSplinePassesThroughWaypoints) {
    EXPECT_GT(path->length(), 300.0f);
    EXPECT_LT(path->length(), 450.0f);  // a uniform spline bulges a little at the corners
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(glm::length(path->PointAt(path->DistanceOfWaypoint(i)) - path->WaypointPosition(i)), 1e-3f);
    EXPECT_LT(glm::length(path->PointAt(path->length()) - path->PointAt(0)), 1e-3f);
    EXPECT_EQ(path->WaypointPosition(5), path->WaypointPosition(1));
}

TEST_F(Loop, ReshapesOnlyWhenTheWaypointsChange) {
    const float square = path->length();
    Node* p = path->node();
    struct Step {
        const char* what;
        std::function<void()> change;
        bool longer;
    };
    const Step steps[] = {
        {"a waypoint moved out",
         [p] {
             p->GetChild(2)->SetPosition({200, 0, 200});
         },
         true},
        {"the whole path moved",
         [p] {
             p->SetPosition({0, 50, 0});
         },
         false},
        {"a waypoint added",
         [p] {
             p->CreateChild("wp4")->SetPosition({300, 50, 300});
         },
         true},
        {"a waypoint removed", [p] { Engine::Destroy(p->GetChild(4)); }, false},
    };
    float before = square;
    for (const Step& s : steps) {
        s.change();
        engine.Frame();  // waypoints are looked at once a frame
        const float now = path->length();
        if (s.longer)
            EXPECT_GT(now, before + 1.0f) << s.what;
        else
            EXPECT_LE(now, before + 1e-3f) << s.what;
        before = now;
    }
    EXPECT_NEAR(path->WaypointPosition(0).y, 50.0f, 1e-4f);
    EXPECT_NEAR(path->PointAt(0).y, 50.0f, 1e-3f);  // the samples moved with the path's node
}

// Every way the waypoints can change shows on the next frame exactly as a path made afresh over
// the same nodes computes it: the kept samples are never read after a change they missed.
struct Reshape {
    const char* what;
    std::function<void(Node& track, Node& path)> change;
};

class PathAfterChange : public ::testing::TestWithParam<Reshape> {};

TEST_P(PathAfterChange, AnswersAsAFreshPath) {
    Engine engine;
    Node* track = engine.CreateNode("Track");
    Node* p = track->CreateChild("Path");
    const Vec3 corners[] = {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}, {50, 0, -40}};
    for (int i = 0; i < 5; ++i) p->CreateChild("wp" + std::to_string(i))->SetPosition(corners[i]);
    auto* kept = p->AddComponent<FollowerPath>();
    engine.Frame();
    const Vec3 before = kept->PointAt(10);  // samples made and kept before the change
    GetParam().change(*track, *p);
    engine.Frame();
    auto* fresh = p->AddComponent<FollowerPath>();
    EXPECT_NE(kept->PointAt(10), before) << "the change under test must move the path";
    EXPECT_EQ(kept->length(), fresh->length());
    EXPECT_EQ(kept->waypointCount(), fresh->waypointCount());
    for (int i = 0; i < kept->waypointCount(); ++i)
        EXPECT_EQ(kept->DistanceOfWaypoint(i), fresh->DistanceOfWaypoint(i));
    for (float d = 0; d < fresh->length(); d += 7.5f) {
        EXPECT_EQ(kept->PointAt(d), fresh->PointAt(d)) << d;
        EXPECT_EQ(kept->WaypointBefore(d), fresh->WaypointBefore(d)) << d;
    }
    const Vec3 q(60, 3, 20);
    EXPECT_EQ(kept->ClosestDistance(q), fresh->ClosestDistance(q));
}

INSTANTIATE_TEST_SUITE_P(
    Waypoints, PathAfterChange,
    ::testing::Values(
        Reshape{"a waypoint moved",
                [](Node&, Node& p) {
                    p.GetChild(2)->SetPosition({130, 0, 140});
                }},
        Reshape{"a waypoint turned and moved by its local position",
                [](Node&, Node& p) {
                    p.GetChild(1)->SetLocalEulerAngles({0, 45, 0});
                    p.GetChild(1)->SetLocalPosition({-20, 0, 110});
                }},
        Reshape{"the path's node turned",
                [](Node&, Node& p) { p.SetLocalRotation(math::FromEuler(0, 30, 0)); }},
        Reshape{"the path's node scaled",
                [](Node&, Node& p) {
                    p.SetLocalScale({2, 1, 2});
                }},
        Reshape{"the track above it moved",
                [](Node& t, Node&) {
                    t.SetPosition({5, 10, -300});
                }},
        Reshape{"two waypoints swapped", [](Node&, Node& p) { p.GetChild(3)->SetSiblingIndex(1); }},
        Reshape{"a waypoint added",
                [](Node&, Node& p) {
                    p.CreateChild("wp5")->SetPosition({-30, 0, 50});
                }},
        Reshape{"a waypoint destroyed", [](Node&, Node& p) { Engine::Destroy(p.GetChild(4)); }},
        Reshape{"a waypoint moved to another parent", [](Node& t, Node& p) { p.GetChild(4)->SetParent(&t); }},
        Reshape{"a waypoint taken from another parent",
                [](Node& t, Node& p) {
                    Node* extra = t.CreateChild("extra");
                    extra->SetPosition({-60, 0, 60});
                    extra->SetParent(&p);
                }}),
    [](const ::testing::TestParamInfo<Reshape>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// A path through a list of waypoints elsewhere in the scene follows them the same way.
TEST(PathFromList, FollowsItsListedWaypoints) {
    Engine engine;
    std::vector<Node*> nodes;
    const Vec3 corners[] = {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(engine.CreateNode("wp" + std::to_string(i)));
        nodes.back()->SetPosition(corners[i]);
    }
    auto* path = engine.CreateNode("Path")->AddComponent<FollowerPath>();
    for (Node* n : nodes) path->waypoints.push_back(n);
    engine.Frame();
    const float square = path->length();
    const std::function<void()> changes[] = {
        [&] {
            nodes[2]->SetPosition({150, 0, 150});
        },
        [&] { path->waypoints.erase(path->waypoints.begin() + 3); },
        [&] { Engine::Destroy(nodes[2]); },
    };
    float before = square;
    for (const auto& change : changes) {
        change();
        engine.Frame();
        EXPECT_NE(path->length(), before);
        before = path->length();
    }
    EXPECT_EQ(path->waypointCount(), 2);
}

TEST_F(Loop, MovesAtSpeedInGameTimeFacingAlong) {
    engine.Frame();  // OnStart places it at waypoint 0; the same frame's update moves it on
    EXPECT_NEAR(car->distance(), 20.0f / 60.0f, 1e-3f);
    engine.Run(59);  // one second at 20 m/s
    EXPECT_NEAR(car->distance(), 20.0f, 0.01f);
    EXPECT_GT(car->node()->forward().z, 0.9f);  // heading from wp0 toward wp1 (+Z)
    engine.SetTimeScale(0);
    engine.Run(60);
    EXPECT_NEAR(car->distance(), 20.0f, 0.01f);
    EXPECT_FLOAT_EQ(car->currentSpeed(), 20.0f);
}

TEST_F(Loop, StartWaypointWrapsAndLastWaypointAdvances) {
    car->startWaypoint = 6;  // 6 mod 4 = 2
    std::vector<int> reached;
    car->onWaypointReached = [&](int w) { reached.push_back(w); };
    engine.Frame();
    EXPECT_EQ(car->lastWaypoint(), 2);
    EXPECT_LT(glm::length(car->node()->position() - Vec3(100, 0, 100)), 0.34f);
    engine.Run(60 * 12);  // 240 m: past waypoint 3 and round to 0
    EXPECT_GE(reached.size(), 2u);
    EXPECT_EQ(reached[0], 3);
    EXPECT_EQ(reached[1], 0);
}

TEST_F(Loop, PauseResumeJumpAndStop) {
    engine.Frame();
    engine.Run(30);
    float d = car->distance();
    car->Pause();
    engine.Run(30);
    EXPECT_FLOAT_EQ(car->distance(), d);
    EXPECT_FLOAT_EQ(car->currentSpeed(), 0.0f);
    car->Resume();
    engine.Run(30);
    EXPECT_GT(car->distance(), d + 5);
    car->JumpToWaypoint(-1);  // wraps to 3
    EXPECT_EQ(car->lastWaypoint(), 3);
    EXPECT_LT(glm::length(car->node()->position() - Vec3(100, 0, 0)), 1e-3f);
    car->Stop();
    car->Resume();  // a stopped follower stays stopped
    engine.Run(10);
    EXPECT_FALSE(car->isMoving());
}

TEST_F(Loop, JoinsFromCurrentPosition) {
    car->playOnStart = false;
    engine.Frame();
    car->node()->SetPosition({103, 0, 50});  // beside the far side, halfway along
    car->joinFromCurrentPosition = true;
    car->StartFollowing();
    EXPECT_EQ(car->lastWaypoint(), 2);
    EXPECT_LT(std::abs(car->node()->position().z - 50.0f), 2.0f);
    EXPECT_LT(car->node()->forward().z, -0.9f);  // going from wp2 (z 100) to wp3 (z 0)
}

TEST_F(Loop, NoPathDoesNothing) {
    car->path = nullptr;
    engine.Run(5);
    EXPECT_FALSE(car->isMoving());
    car->JumpToWaypoint(2);
    EXPECT_EQ(car->lastWaypoint(), 0);
}

}  // namespace

// A long winding closed path (a few hundred samples): the closest point found is as close as
// any point of the path, wherever the query stands (beside it, far off, at the middle of a
// bend where many parts are almost equally near).
TEST(PathClosest, FindsTheNearestPointOfALongWindingPath) {
    Engine engine;
    Node* p = engine.CreateNode("Path");
    constexpr int kWaypoints = 48;
    for (int i = 0; i < kWaypoints; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kWaypoints;
        const float r = 300.0f + 120.0f * std::sin(3 * a);  // three lobes
        p->CreateChild("wp" + std::to_string(i))
            ->SetPosition({r * std::cos(a), 5 * std::sin(5 * a), r * std::sin(a)});
    }
    auto* path = p->AddComponent<FollowerPath>();
    const float length = path->length();
    std::vector<Vec3> dense;
    for (float d = 0; d < length; d += 0.25f) dense.push_back(path->PointAt(d));
    for (float x = -500; x <= 500; x += 62.5f)
        for (float z = -500; z <= 500; z += 62.5f) {
            const Vec3 q(x, 2, z);
            float nearest = 1e30f;
            for (const Vec3& v : dense) nearest = std::min(nearest, glm::length(q - v));
            const float d = path->ClosestDistance(q);
            ASSERT_GE(d, 0.0f);
            ASSERT_LE(d, length);
            ASSERT_LT(glm::length(q - path->PointAt(d)), nearest + 0.05f) << x << ", " << z;
        }
    // Moving a waypoint reshapes the path, and the search follows the new shape.
    Node* moved = p->Find("wp0");
    moved->SetPosition(moved->position() + Vec3(0, 0, 200));
    engine.Frame();
    const Vec3 q = moved->position() + Vec3(1, 0, 0);
    EXPECT_LT(glm::length(q - path->PointAt(path->ClosestDistance(q))), 1.5f);
}

// A path of the listed waypoints (children of a node placed at `at`), closed or not.
struct PathCase {
    const char* what;
    std::vector<Vec3> waypoints;
    bool closed;
};
FollowerPath* BuildPath(Engine& engine, const PathCase& c, Vec3 at = Vec3(0.0f)) {
    Node* p = engine.CreateNode("Path");
    p->SetPosition(at);
    for (size_t i = 0; i < c.waypoints.size(); ++i)
        p->CreateChild("wp" + std::to_string(i))->SetPosition(c.waypoints[i]);
    auto* path = p->AddComponent<FollowerPath>();
    path->closed = c.closed;
    return path;
}

// The search that skips runs and parts of the path finds the very distance a scan of every
// segment finds: beside the path, on it, far off, at the centre of a round path (every part about
// as near, where the first nearest must win), on open and closed paths, with doubled waypoints
// and a waypoint moved.
TEST(PathClosest, FindsWhatAScanOfEverySegmentFinds) {
    std::vector<Vec3> round, lobes;
    for (int i = 0; i < 40; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 40;
        round.push_back({100 * std::cos(a), 0, 100 * std::sin(a)});
        const float r = 300.0f + 120.0f * std::sin(3 * a);
        lobes.push_back({r * std::cos(a), 5 * std::sin(5 * a), r * std::sin(a)});
    }
    const PathCase cases[] = {
        {"round", round, true},
        {"lobes", lobes, true},
        {"open lobes", lobes, false},
        {"doubled waypoints", {{0, 0, 0}, {0, 0, 0}, {0, 0, 50}, {30, 0, 50}, {30, 0, 50}, {30, 0, 0}}, true},
        {"two waypoints", {{0, 0, 0}, {10, 0, 0}}, false},
    };
    for (const PathCase& c : cases) {
        Engine engine;
        FollowerPath* path = BuildPath(engine, c);
        std::vector<Vec3> queries = {{0, 0, 0}, {0, 50, 0}, {1e4f, 0, -1e4f}, {0.001f, 0, -0.002f}};
        for (float x = -450; x <= 450; x += 37.5f)
            for (float z = -450; z <= 450; z += 37.5f) queries.push_back({x, 3, z});
        const float len = path->length();
        for (float d = 0; d < len; d += len / 53) {
            queries.push_back(path->PointAt(d));
            queries.push_back(path->PointAt(d) + Vec3(0.7f, -0.2f, 1.3f));
        }
        for (int pass = 0; pass < 2; ++pass) {
            for (const Vec3& q : queries)
                ASSERT_EQ(path->ClosestDistance(q), FollowerPathProbe::PlainClosest(*path, q))
                    << c.what << " pass " << pass << " at " << q.x << ", " << q.y << ", " << q.z;
            path->node()->GetChild(0)->SetPosition({-20, 4, 35});
            engine.Frame();
        }
    }
}

// The point and direction found together, from any starting sample (the last answer, a few
// samples either side of it, far off), are the bits PointAt and TangentAt give one by one, and
// the waypoint before a distance does not depend on where it is first looked for: closed and open
// paths, distances on samples, between them, before the start, past the end and a lap or more
// away, and waypoints doubled (samples at the same distance, where the first of them must be the
// one found).
TEST(PathPose, MatchesPointAndTangentFromAnyStart) {
    const PathCase cases[] = {
        {"closed loop", {{0, 0, 0}, {0, 2, 100}, {100, 0, 100}, {100, -3, 0}, {50, 0, -40}}, true},
        {"open line", {{0, 0, 0}, {0, 0, 30}, {40, 1, 60}, {80, 0, 60}}, false},
        {"doubled waypoints", {{0, 0, 0}, {0, 0, 0}, {0, 0, 50}, {30, 0, 50}, {30, 0, 50}, {30, 0, 0}}, true},
        {"one waypoint", {{5, 1, 5}}, true},
        {"no waypoints", {}, true},
    };
    for (const PathCase& c : cases) {
        Engine engine;
        FollowerPath* path = BuildPath(engine, c, {3, 4, 5});
        path->samplesPerSegment = 8;
        const float len = path->length();
        std::vector<float> ds = {0.0f, len, -0.01f, -len * 1.5f, len + 0.02f, 2.5f * len, 1e-7f};
        for (float d = -3.0f; d<len + 3.0f; d += len> 0 ? len / 97.0f : 1.0f) ds.push_back(d);
        for (int w = 0; w < path->waypointCount(); ++w)
            for (float off : {0.0f, 1e-4f, -1e-4f, 2e-4f, -2e-4f})
                ds.push_back(path->DistanceOfWaypoint(w) + off);
        size_t kept = 0;  // carried from one distance to the next, as a follower does
        for (float d : ds) {
            std::vector<size_t> starts = {0, 1, 7, 40, 1000000};
            for (size_t off = 0; off <= 5; ++off) {
                starts.push_back(kept + off);
                if (kept >= off) starts.push_back(kept - off);
            }
            for (size_t start : starts) {
                Vec3 at, along;
                size_t near = start;
                path->PoseAt(d, at, along, &near);
                ASSERT_EQ(at, path->PointAt(d)) << c.what << " d " << d << " from " << start;
                ASSERT_EQ(along, path->TangentAt(d)) << c.what << " d " << d << " from " << start;
                Vec3 at2, along2;
                path->PoseAt(d, at2, along2);
                ASSERT_EQ(at2, at) << c.what << " d " << d;
                ASSERT_EQ(along2, along) << c.what << " d " << d;
                if (start == starts.back()) kept = near;
            }
        }
        // The waypoint before a distance is the same whichever waypoint it is first looked for at.
        for (float d : ds)
            for (int hint : {-1, 0, 1, 2, 3, 4, 5, 6, 100})
                ASSERT_EQ(path->WaypointBefore(d, hint), path->WaypointBefore(d))
                    << c.what << " d " << d << " hint " << hint;
    }
}

// A follower's move in one call lands where the length, the wrap and the waypoint search one by
// one put it, to the bit: closed and open paths, looping or not, over the end either way, from a
// good and a bad waypoint hint.
TEST(PathAdvance, MovesAsLengthWrapAndWaypointBefore) {
    const PathCase cases[] = {
        {"closed loop", {{0, 0, 0}, {0, 2, 100}, {100, 0, 100}, {100, -3, 0}}, true},
        {"open line", {{0, 0, 0}, {0, 0, 30}, {40, 1, 60}}, false},
        {"doubled waypoints", {{0, 0, 0}, {0, 0, 0}, {0, 0, 50}, {30, 0, 50}}, true},
        {"one waypoint", {{5, 1, 5}}, true},
    };
    for (const PathCase& c : cases) {
        Engine engine;
        FollowerPath* path = BuildPath(engine, c);
        const float len = path->length();
        for (bool loop : {true, false})
            for (float from : {0.0f, 0.3f * len, len - 0.5f, len})
                for (float by : {0.0f, 0.37f, 2.0f, len, -0.6f})
                    for (int hint : {0, 1, 3, -1}) {
                        SCOPED_TRACE(std::string(c.what) + (loop ? " looping" : "") + " from " +
                                     std::to_string(from) + " by " + std::to_string(by) + " hint " +
                                     std::to_string(hint));
                        float distance = from;
                        int waypoint = hint;
                        bool ended = false;
                        const bool moved = path->Advance(distance, by, loop, waypoint, ended);
                        ASSERT_EQ(moved, path->length() > 0);
                        if (!moved) {
                            EXPECT_EQ(distance, from);
                            EXPECT_EQ(waypoint, hint);
                            continue;
                        }
                        float next = from + by;
                        bool plainEnded = false;
                        if ((!path->closed || !loop) && next >= path->length()) {
                            next = path->length();
                            plainEnded = true;
                        }
                        const float plain = path->closed && loop ? path->WrapDistance(next) : next;
                        EXPECT_EQ(distance, plain);
                        EXPECT_EQ(ended, plainEnded);
                        EXPECT_EQ(waypoint, path->WaypointBefore(plain));
                    }
    }
}

// A parent moved, turned and scaled, so that a child's local pose differs from its world pose in
// every part.
Node* TurnedHolder(Engine& engine) {
    Node* holder = engine.CreateNode("Holder");
    holder->SetPosition({7, -2, 30});
    holder->SetLocalRotation(math::FromEuler(10, 35, -5));
    holder->SetLocalScale({1.5f, 1.5f, 1.5f});
    return holder;
}

// A follower under a turned, scaled and moved parent stands where placing it by its position and
// then its rotation along the path would put it, to the bit.
TEST(PathPose, FollowerPlacedAsByPositionThenRotation) {
    Engine engine;
    Node* p = engine.CreateNode("Path");
    const Vec3 corners[] = {{0, 0, 0}, {0, 5, 100}, {100, 0, 100}, {100, 0, 0}};
    for (int i = 0; i < 4; ++i) p->CreateChild("wp" + std::to_string(i))->SetPosition(corners[i]);
    auto* path = p->AddComponent<FollowerPath>();
    Node* holder = TurnedHolder(engine);
    Node* c = holder->CreateChild("Car");
    auto* car = c->AddComponent<PathFollower>();
    car->path = path;
    car->speed = 23;
    Node* plain = holder->CreateChild("Plain");
    for (int frame = 0; frame < 40; ++frame) {
        engine.Frame();
        ASSERT_TRUE(car->isMoving());
        plain->SetPosition(path->PointAt(car->distance()));
        plain->SetRotation(math::LookRotation(path->TangentAt(car->distance())));
        ASSERT_EQ(c->localPosition(), plain->localPosition()) << frame;
        ASSERT_EQ(c->localRotation(), plain->localRotation()) << frame;
        ASSERT_EQ(c->position(), plain->position()) << frame;
    }
}

// A follower held still (speed 0) leaves its node alone while nothing could move it, and after
// anything that could, stands where placing it by its position and then its rotation along the
// path would put it, to the bit: its node moved or turned by hand, its parent moved, a waypoint
// moved, the path opened, the follower put on another path, and frames with nothing changed
// between them.
TEST(PathPose, StillFollowerPlacedAgainOnlyWhenItCouldHaveMoved) {
    Engine engine;
    auto square = [&](const char* name, float size) {
        Node* p = engine.CreateNode(name);
        const Vec3 corners[] = {{0, 0, 0}, {0, 5, size}, {size, 0, size}, {size, 0, 0}};
        for (int i = 0; i < 4; ++i) p->CreateChild("wp" + std::to_string(i))->SetPosition(corners[i]);
        return p->AddComponent<FollowerPath>();
    };
    FollowerPath* path = square("Path", 100);
    FollowerPath* other = square("Other", 60);
    other->node()->SetPosition({-30, 2, 10});
    Node* holder = TurnedHolder(engine);
    Node* c = holder->CreateChild("Car");
    auto* car = c->AddComponent<PathFollower>();
    car->path = path;
    car->speed = 0;  // stays on its start waypoint, where a closed and an open path face apart
    Node* plain = holder->CreateChild("Plain");
    struct Step {
        const char* what;
        std::function<void()> change;
        bool leftAlone;  // nothing could have moved the follower: its node is not written
    };
    const Step steps[] = {
        {"nothing", [] {}, false},  // the first frame starts it
        {"nothing again", [] {}, true},
        {"node moved by hand",
         [c] {
             c->SetPosition({1, 2, 3});
         },
         false},
        {"node turned by hand", [c] { c->SetRotation(math::FromEuler(0, 90, 0)); }, false},
        {"nothing after", [] {}, true},
        {"parent moved",
         [holder] {
             holder->SetPosition({-4, 1, 2});
         },
         false},
        {"waypoint moved",
         [path] {
             path->node()->GetChild(1)->SetPosition({-20, 0, 90});
         },
         false},
        {"path opened", [path] { path->closed = false; }, false},
        {"another path", [car, other] { car->SetPath(other); }, false},
        {"nothing at the end", [] {}, true},
    };
    for (const Step& s : steps) {
        s.change();
        const uint64_t before = c->localTransformVersion();
        engine.Frame();
        ASSERT_TRUE(car->isMoving()) << s.what;
        EXPECT_EQ(c->localTransformVersion() == before, s.leftAlone) << s.what;
        FollowerPath* on = car->path.get();
        plain->SetPosition(on->PointAt(car->distance()));
        plain->SetRotation(math::LookRotation(on->TangentAt(car->distance())));
        EXPECT_EQ(c->localPosition(), plain->localPosition()) << s.what;
        EXPECT_EQ(c->localRotation(), plain->localRotation()) << s.what;
        EXPECT_EQ(c->position(), plain->position()) << s.what;
    }
}
