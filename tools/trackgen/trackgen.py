#!/usr/bin/env python3
"""Track generator: turns the map descriptions in maps/*.json into the race content.

Each map is a closed centre line (control points on the ground plane, hills given along the
track) plus what the race needs; everything placed on the track is computed from its distance
along the centre line, measured from the start line:

  content/templates/Tracks/Level<N>.json   one level of the race scene (road, walls, markers,
                                           triggers, respawn and drift zones, bottles, cameras,
                                           the autopilot line, the minimap track)
  content/templates/Tracks/Lanes<N>.json   the opponents' three lanes for that map
  content/templates/Tracks/DriftPath.json  the path the player's car follows through drift zones
  content/scenes/<Env>.json                the map's landscape scene (terrain, sky, fog, light,
                                           props, the intro cut scene)

The game never runs this; its output is committed. Run it from anywhere:
    python3 tools/trackgen/trackgen.py            # writes the content
    python3 tools/trackgen/trackgen.py --check    # only validates and prints the summary
    python3 tools/trackgen/trackgen.py --verify   # fails when the committed output is stale
    python3 tools/trackgen/trackgen.py --preview DIR   # also writes a top view PNG per map
"""

import argparse
import json
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # runs from the source tree (and in CTest): leave no caches there

import jsonfmt  # noqa: E402
from preview import Canvas  # noqa: E402
from spline import ClosedSpline  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CONTENT = os.path.join(ROOT, "content")

# ---- layout shared by every map (the race scene and the cars rely on these) ----
ROAD_WIDTH = 12.0
LANES = [("LeftLane", -4.2), ("CentreLane", 0.0), ("RightLane", 4.2)]
LANE_STEP = 12.0          # metres between lane waypoints: the opponents' grid spacing
GAP = 2.1                 # lateral offset between two lanes: the player's grid slot and the bottles
GRID_BACK = 4             # the first opponent starts this many lane waypoints behind the start line
SPAWN_BACK = 8.0          # the player starts this far behind the start line
CAR_RIDE = 0.1          # a player car's origin above the road at rest (it sits near the ground)
LAP_TRIGGER_BACK = 60.0   # the lap trigger lies this far before the finish line
RESPAWN_STEP = 100.0
RESPAWN_MIN_STEP = 35.0
RESPAWN_MAX_TURN = 22.0   # degrees of heading change between respawn zones in corners
AUTOPILOT_STEP = 15.0
DRIFT_PATH_STEP = 6.0
WALL_SINK = 2.0           # the wall mesh's own floor strip is buried this far under the road
TERRAIN_BELOW_ROAD = 0.6
MINIMAP_LAYER = 12
MINIMAP_TRACK_Y = -20.0
TRIGGER_LAYER = 2         # "Ignore Raycast": rays of the cars pass through the trigger volumes
WALL_LAYER = 10           # the cars' fence: collided with and seen by rays, never drawn
FENCE_HEIGHT = 8.0        # above the road
FENCE_THICKNESS = 3.0
FENCE_MIN_STEP = 6.0
FENCE_MAX_STEP = 60.0
FENCE_SAG = 0.25
# Looks: the materials (content/materials/) each terrain style draws its ground and road with. The
# map descriptions' colours stay on the meshes: they show if a material cannot be found.
LOOKS = {
    "hills": {"ground": "GroundMeadow", "road": "RoadDirt"},
    "snow": {"ground": "GroundSnow", "road": "RoadSnow"},
    "dunes": {"ground": "GroundSand", "road": "RoadDesert"},
}
GROUND_TILE = 16.0        # metres of ground per texture repeat
SEEN_BY_CAMERAS = ~((1 << MINIMAP_LAYER) | (1 << WALL_LAYER))  # as the signed 32-bit mask content writes

# Safety margins the checks enforce.
MIN_LENGTH, MAX_LENGTH = 1500.0, 3000.0
MIN_RADIUS = 30.0
MIN_CLEARANCE = 45.0
MAX_GRADE = 0.16


class MapError(Exception):
    pass


def r3(v):
    return [round(c, 3) for c in v]


def smoothstep(a, b, x):
    t = max(0.0, min(1.0, (x - a) / (b - a)))
    return t * t * (3 - 2 * t)


def bump(x, width):
    """A smooth hill of height 1 centred on 0, `width` metres from foot to foot."""
    if abs(x) >= width / 2:
        return 0.0
    return 0.5 * (1 + math.cos(2 * math.pi * x / width))


def local_in_yaw(origin, yaw_deg, world):
    """`world` in the frame of a node at `origin` turned by `yaw_deg` about +Y."""
    a = math.radians(yaw_deg)
    dx, dy, dz = world[0] - origin[0], world[1] - origin[1], world[2] - origin[2]
    return [dx * math.cos(a) - dz * math.sin(a), dy, dx * math.sin(a) + dz * math.cos(a)]


def look_angles(frm, to):
    d = (to[0] - frm[0], to[1] - frm[1], to[2] - frm[2])
    yaw = math.degrees(math.atan2(d[0], d[2]))
    flat = math.hypot(d[0], d[2])
    pitch = math.degrees(math.atan2(-d[1], flat))
    return [pitch, yaw, 0.0]


# ------------------------------------------------------------------ the track of one map


class Track:
    def __init__(self, desc):
        self.desc = desc
        t = desc["track"]
        pts = t["controlPoints"]
        flat = ClosedSpline([(x, 0.0, z) for x, z in pts])
        start_flat = flat.control_distance(t["startPoint"])
        base = t.get("baseHeight", 0.0)

        def height(s):
            rel = (s - start_flat) % flat.length
            h = base
            for at, width, rise in t.get("hills", []):
                for shift in (-flat.length, 0.0, flat.length):
                    h += rise * bump(rel - at - shift, width)
            return h

        self.spline = ClosedSpline([(x, height(flat.control_distance(i)), z) for i, (x, z) in enumerate(pts)])
        self.length = self.spline.length
        self.start = self.spline.control_distance(t["startPoint"])
        self.width = ROAD_WIDTH

    def at(self, rel):
        return self.spline.wrap(self.start + rel)

    def point(self, rel, lateral=0.0, up=0.0):
        return self.spline.offset_point(self.at(rel), lateral, up)

    def heading(self, rel):
        return self.spline.heading(self.at(rel))

    def pitch(self, rel):
        return self.spline.pitch(self.at(rel))

    def curvature(self, rel):
        return self.spline.curvature(self.at(rel))

    # -- checks --
    def check(self):
        name = self.desc["name"]
        if not MIN_LENGTH <= self.length <= MAX_LENGTH:
            raise MapError("%s: the track is %.0f m long; it must be %.0f-%.0f m" %
                           (name, self.length, MIN_LENGTH, MAX_LENGTH))
        step = 2.0
        n = int(self.length / step)
        worst = 0.0
        for i in range(n):
            k = abs(self.curvature(i * step))
            if k > 1e-6:
                worst = max(worst, k)
        radius = math.degrees(1.0) / worst if worst > 0 else float("inf")
        if radius < MIN_RADIUS:
            raise MapError("%s: a corner has a radius of %.0f m; the least allowed is %.0f m" %
                           (name, radius, MIN_RADIUS))
        for rel in range(-70, 60, 2):
            if abs(self.curvature(rel)) > 0.02:
                raise MapError("%s: the start straight bends %.3f deg/m at %d m from the line" %
                               (name, self.curvature(rel), rel))
        pts = [self.point(i * 5.0) for i in range(int(self.length / 5.0))]
        m = len(pts)
        window = int(180 / 5.0)
        for i in range(m):
            for j in range(i + window, m):
                if (m - j) + i < window:
                    continue
                d = math.hypot(pts[i][0] - pts[j][0], pts[i][2] - pts[j][2])
                if d < MIN_CLEARANCE:
                    raise MapError("%s: the track passes itself %.0f m apart (at %.0f m and %.0f m)" %
                                   (name, d, i * 5.0, j * 5.0))
        for i in range(m):
            a, b = pts[i], pts[(i + 1) % m]
            grade = abs(b[1] - a[1]) / max(1e-6, math.hypot(b[0] - a[0], b[2] - a[2]))
            if grade > MAX_GRADE:
                raise MapError("%s: a slope of %.0f%% at %.0f m; at most %.0f%%" %
                               (name, grade * 100, i * 5.0, MAX_GRADE * 100))
        self.min_radius = radius

    # -- what is placed along the track --
    def drift_windows(self, avoid=()):
        """The two corners best for drifting: most heading change over 60-110 m, well apart, clear
        of the start and of `avoid` (points of other maps' drift stretches, which share one path)."""
        step = 5.0
        candidates = []
        for begin in range(150, int(self.length - 200), 5):
            for span in (60, 75, 90, 110):
                turn = sum(self.curvature(begin + k * step) * step for k in range(int(span / step)))
                candidates.append((abs(turn), begin, span, 1 if turn > 0 else -1))
        candidates.sort(reverse=True)
        chosen = []
        for turn, begin, span, sense in candidates:
            if turn < 40:
                break
            if any(math.hypot(p[0] - q[0], p[2] - q[2]) < 40 for q in avoid
                   for p in (self.point(begin + k * 10.0) for k in range(-2, int(span / 10) + 6))):
                continue
            if all(abs(begin - b) > 300 and abs((begin - b) % self.length) > 300 for _, b, _, _ in chosen):
                chosen.append((turn, begin, span, sense))
            if len(chosen) == 2:
                break
        if len(chosen) < 2:
            raise MapError("%s: fewer than two corners turn enough for a drift zone" % self.desc["name"])
        return sorted([(b, s, sense) for _, b, s, sense in chosen])

    def respawn_spots(self, drifts):
        """Where the plain respawn zones go: about every 100 m, closer in corners, none inside a
        drift zone (its enter and exit markers are respawn zones themselves) or on the line and
        the lap trigger. Every gap round the lap, markers included, stays within 100 m."""
        L = self.length
        keep_out = [(b - 8, b + s + 8) for b, s, _ in drifts]
        keep_out += [(L - LAP_TRIGGER_BACK - 8, L - LAP_TRIGGER_BACK + 8), (-10, 10), (L - 10, L + 10)]

        def free(rel):
            return not any(a <= rel <= b for a, b in keep_out)

        spots = []
        rel = 30.0
        while rel < L - 20:
            if free(rel):
                spots.append(rel)
            nxt = rel + RESPAWN_MIN_STEP
            h0 = self.heading(rel)
            while nxt < rel + RESPAWN_STEP:
                turn = abs((self.heading(nxt) - h0 + 180) % 360 - 180)
                if turn >= RESPAWN_MAX_TURN:
                    break
                nxt += 5.0
            rel = nxt
        markers = [b for b, _, _ in drifts] + [b + s for b, s, _ in drifts]
        # Close the gaps left by the keep-out stretches.
        for _ in range(4):
            every = sorted(spots + markers)
            added = False
            for i, a in enumerate(every):
                b = every[i + 1] if i + 1 < len(every) else every[0] + L
                if b - a <= RESPAWN_STEP:
                    continue
                pieces = int(math.ceil((b - a) / RESPAWN_STEP))
                for k in range(1, pieces):
                    cand = a + (b - a) * k / pieces
                    for shift in (0, 12, -12, 20, -20):
                        c = (cand + shift) % L
                        if free(c):
                            spots.append(c)
                            added = True
                            break
            if not added:
                break
        return sorted(spots)


# ------------------------------------------------------------------ node helpers


def node(name, position=None, rotation=None, components=None, children=None, **extra):
    n = {"name": name}
    for k in ("tag", "layer", "active"):
        if k in extra:
            n[k] = extra.pop(k)
    if position is not None:
        n["position"] = r3(position)
    if rotation is not None:
        n["rotation"] = r3(rotation)
    if "scale" in extra:
        n["scale"] = extra.pop("scale")
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    if extra:
        raise ValueError("unknown node keys: %s" % list(extra))
    return n


def instance(template, name, position=None, rotation=None, **over):
    n = {"template": template, "name": name}
    if position is not None:
        n["position"] = r3(position)
    if rotation is not None:
        n["rotation"] = r3(rotation)
    n.update(over)
    return n


# ------------------------------------------------------------------ one level of the race scene


def look_of(desc):
    return LOOKS[desc["env"]["terrain"]["style"]]


def build_level(track, desc, level_index, drifts, drift_indices, timed=None):
    t = desc["track"]
    L = track.length
    W = track.width
    half = W / 2
    tag = "Map%d" % level_index
    children = []

    # Spawn: behind the line, in the gap right of the centre lane, so the first bottle is dead ahead.
    sp = track.point(-SPAWN_BACK, GAP, CAR_RIDE)
    children.append(node("PlayerSpawnPoint", sp, [track.pitch(-SPAWN_BACK), track.heading(-SPAWN_BACK), 0]))

    ctrl = [r3(p) for p in track.spline.points]
    children.append(node("Road", components=[
        {"type": "MeshRenderer", "primitive": "road", "points": ctrl, "closed": True, "width": W,
         "samplesPerSegment": 8, "uvLength": 10, "material": look_of(desc)["road"], "color": t["roadColor"],
         "publishAs": tag + "Road"},
        {"type": "Physics.MeshCollider", "mesh": tag + "Road"}]))
    # What the cars hit: a fence of solid blocks along both edges, far taller than the visible wall
    # and on a layer no camera draws. Solid blocks, not a ribbon: a car shoved into the wall at
    # speed is pushed back out rather than through a one-sided face, and one thrown into the air
    # over a crest lands back on the track.
    # Long blocks on straights, short ones in corners, so no block pokes into the road by more than
    # FENCE_SAG (fewer colliders: every physics query looks at each of them).
    cuts = [0.0]
    while cuts[-1] < L - 1e-6:
        a = cuts[-1]
        step = FENCE_MAX_STEP
        while step > FENCE_MIN_STEP:
            turn = abs(track.curvature(a + step / 2)) + abs(track.curvature(a)) + abs(track.curvature(a + step))
            k = math.radians(turn / 3)  # 1 / radius
            radius = 1.0 / k if k > 1e-9 else float("inf")
            if step * step / (8 * max(radius - half, 1.0)) <= FENCE_SAG:
                break
            step *= 0.8
        cuts.append(min(L, a + step))
    if L - cuts[-2] < FENCE_MIN_STEP and len(cuts) > 2:
        cuts.pop(-2)
    fence = []
    for k in range(len(cuts) - 1):
        a, b = cuts[k], cuts[k + 1]
        mid = (a + b) / 2
        for side, sign in (("L", -1), ("R", 1)):
            lateral = sign * (half + FENCE_THICKNESS / 2)
            pa, pb = track.point(a, lateral), track.point(b, lateral)
            seg = math.dist(pa, pb)
            centre = [(pa[i] + pb[i]) / 2 for i in range(3)]
            centre[1] += FENCE_HEIGHT / 2 - WALL_SINK
            yaw = math.degrees(math.atan2(pb[0] - pa[0], pb[2] - pa[2]))
            pitch = math.degrees(math.atan2(-(pb[1] - pa[1]), math.hypot(pb[0] - pa[0], pb[2] - pa[2])))
            fence.append(instance("Track/FenceBlock", "%s%d" % (side, k), centre, [pitch, yaw, 0],
                                  components=[{"type": "Physics.BoxCollider",
                                               "size": [FENCE_THICKNESS, FENCE_HEIGHT + WALL_SINK, round(seg + 1.0, 2)]}]))
    children.append(node("Walls", children=fence))
    # The wall the player sees: a road ribbon sunk under the road, so only its side walls show.
    children.append(node("WallsVisual", [0, -WALL_SINK, 0], components=[
        {"type": "MeshRenderer", "primitive": "road", "points": ctrl, "closed": True, "width": W,
         "samplesPerSegment": 8, "wallHeight": round(t.get("wallHeight", 1.2) + WALL_SINK, 3),
         "wallThickness": 0.5, "color": t["wallColor"]}]))

    # Start, lap and finish markers all stand on the line; one shows at a time.
    line = track.point(0)
    rot = [0, track.heading(0), 0]
    children.append(instance("Track/StartArch", "StartLine", line, rot))
    children.append(instance("Track/LapArch", "LapLine", line, rot, active=False))
    children.append(instance("Track/FinishArch", "FinishLine", line, rot, active=False))
    lap = track.point(-LAP_TRIGGER_BACK, 0, 2.5)
    children.append(node("LapTrigger", lap, [0, track.heading(-LAP_TRIGGER_BACK), 0], tag="FinishOrLapTrigger",
                         layer=TRIGGER_LAYER, components=[
                             {"type": "Physics.BoxCollider", "isTrigger": True, "size": [W + 2, 6, 3]}]))

    # Finish cameras: one past the line on the right, one high before it on the left.
    cams = []
    for i, (rel, lateral, up) in enumerate([(28, half + 6, 4), (-30, -(half + 7), 8)]):
        cams.append(instance("Track/RoadsideCamera", "FinishCam%d" % i, track.point(rel, lateral, up),
                             look_angles(track.point(rel, lateral, up), line)))
    children.append(node("FinishCams", children=cams))

    # Respawn zones; the drift zones' enter and exit markers are respawn zones too.
    zones = []
    for rel in track.respawn_spots(drifts):
        zones.append(("RespawnZone", rel, None))
    for i, (begin, span, sense) in enumerate(drifts):
        zones.append(("EnterDriftZone", begin, (drift_indices[i], sense)))
        zones.append(("ExitDriftZone", begin + span, None))
    zones.sort(key=lambda z: z[1])
    zone_nodes = []
    for kind, rel, extra in zones:
        p = track.point(rel, 0, 1.0)
        kids = None
        if extra is not None:
            # First child: the start waypoint on the drift path; second: the drift direction.
            kids = [{"name": str(extra[0])}, {"name": str(extra[1])}]
        zone_nodes.append(instance("Track/RespawnZone", kind, p, [track.pitch(rel), track.heading(rel), 0],
                                   **({"children": kids} if kids else {})))
    children.append(node("RespawnZones", children=zone_nodes))

    bottles = []
    for i, (rel, lateral) in enumerate(desc["bottles"]):
        bottles.append(instance("Track/NosBottle", "NosBottle%d" % i, track.point(rel, lateral, 1.0),
                                [0, track.heading(rel), 0]))
    children.append(node("NosBottles", children=bottles))

    # Action-camera zones: a trigger across the road; its children are the cameras, one is picked.
    zones_ac = []
    for i, rel in enumerate(desc["actionCams"]):
        centre = track.point(rel, 0, 3.0)
        yaw = track.heading(rel)
        a = track.point(rel + 45, half + 5, 3.5)
        b = track.point(rel + 20, -(half + 4), 7.0)
        cams = [
            instance("Track/RoadsideCamera", "ActionCamA", local_in_yaw(centre, yaw, a), [0, 180, 0],
                     components=[{"type": "VelmorGameSet.ActionCam", "isCamMove": False}]),
            instance("Track/RoadsideCamera", "ActionCamB", local_in_yaw(centre, yaw, b), [0, 180, 0],
                     components=[{"type": "VelmorGameSet.ActionCam", "isCamMove": True}]),
        ]
        zones_ac.append(node("ActionCamZone%d" % i, centre, [0, yaw, 0], tag="ActionCam", layer=TRIGGER_LAYER,
                             components=[{"type": "Physics.BoxCollider", "isTrigger": True, "size": [W + 2, 6, 3]}],
                             children=cams))
    children.append(node("ActionCams", children=zones_ac))

    # The autopilot line: the centre, swinging over to each bottle so a driver on it collects them.
    def line_offset(rel):
        off = 0.0
        for at, lateral in desc["bottles"]:
            d = min(abs(rel - at), abs(rel - at - L), abs(rel - at + L))
            if d < 60:
                off = lateral * (0.5 + 0.5 * math.cos(math.pi * d / 60.0)) if d > 15 else lateral
        return off

    wps = []
    n_auto = int(round(L / AUTOPILOT_STEP))
    for k in range(n_auto):
        rel = k * L / n_auto
        wps.append({"name": "W%d" % k, "position": r3(track.point(rel, line_offset(rel), 0.5))})
    children.append(node("AIWaypoints", components=[
        {"type": "VelmorGameSet.AIWaypointsContainer", "waypoints": ["W%d" % k for k in range(n_auto)]}],
        children=wps))

    # The minimap sees a flat copy of the track on its own layer, below everything.
    children.append(node("MiniMapTrack", [0, MINIMAP_TRACK_Y, 0], layer=MINIMAP_LAYER, components=[
        {"type": "MeshRenderer", "primitive": "road", "points": [[p[0], 0, p[2]] for p in ctrl], "closed": True,
         "width": W * 1.8, "samplesPerSegment": 4, "color": [0.92, 0.9, 0.82, 1]}]))

    # Should a car ever get past the fence, it falls through the landscape into this volume and is
    # put back at the last respawn zone it passed.
    xs = [p[0] for p in track.spline.samples]
    zs = [p[2] for p in track.spline.samples]
    low = min(p[1] for p in track.spline.samples)
    children.append(node("OutOfBounds", [(min(xs) + max(xs)) / 2, low - 25, (min(zs) + max(zs)) / 2],
                         layer=TRIGGER_LAYER, components=[
                             {"type": "Physics.BoxCollider", "isTrigger": True,
                              "size": [max(xs) - min(xs) + 1200, 20, max(zs) - min(zs) + 1200]},
                             {"type": "VelmorGameSet.OnEvent", "onEnterActions": [
                                 {"target": "/GameManager", "component": "VelmorGameSet.GameManager",
                                  "call": "RespawnPlayer"}]}]))

    if timed is not None:
        children.append(instance("UI/LevelTimer", "TimerCanvas", children=[
            {"template": "UI/LevelTimerText", "name": "TimerText",
             "components": [{"type": "UI.Text", "text": "%02d:%02d" % (timed // 60, timed % 60)}]}]))

    lv = desc["level"]
    cfg = {"type": "VelmorGameSet.GameplayLevel", "isTimeBase": timed is not None,
           "levelTimeInSec": timed if timed is not None else 0}
    cfg.update(lv)
    cfg.update({"totalLaps": 1, "startLine": "StartLine", "lapLine": "LapLine", "finishLine": "FinishLine",
                "finishActionCam": "FinishCams"})
    title = desc["title"] + (" Time Trial" if timed is not None else "")
    level = node("Level%d" % level_index, active=False, components=[cfg], children=children)
    return level, drifts, title


def build_lanes(track, level_index):
    n = int(round(track.length / LANE_STEP))
    lanes = []
    for name, lateral in LANES:
        wps = [{"name": "W%d" % k, "position": r3(track.point(k * track.length / n, lateral, 0.0))}
               for k in range(n)]
        lanes.append(node(name, components=[{"type": "Path.FollowerPath", "closed": True, "samplesPerSegment": 8}],
                          children=wps))
    return node("Map%d" % level_index, active=False, children=lanes), n


# ------------------------------------------------------------------ the shared drift path


def build_drift_path(tracks_and_drifts):
    """One closed path through every map's drift corners. Between corners it climbs far above the
    landscape, so a car joining it inside a drift zone always lands on that zone's own stretch."""
    points, sections, index_of = [], [], {}
    for key, track, drifts in tracks_and_drifts:
        for i, (begin, span, _) in enumerate(drifts):
            first = len(points)
            rel = begin - 2 * DRIFT_PATH_STEP
            section = []
            while rel <= begin + span + 5 * DRIFT_PATH_STEP:
                section.append(track.point(rel, 0, CAR_RIDE))
                rel += DRIFT_PATH_STEP
            index_of[(key, i)] = first + 2  # the waypoint at the zone's start
            sky_in = list(section[0])
            sky_in[1] += 300
            sky_out = list(section[-1])
            sky_out[1] += 300
            points.append(tuple(sky_in))
            index_of[(key, i)] += 1
            points.extend(section)
            points.append(tuple(sky_out))
            sections.append((first + 1, first + 1 + len(section)))
    return points, sections, index_of


def check_drift_path(points, sections):
    path = ClosedSpline(points, per_segment=8)
    # Every sample with its waypoint segment, to tell whose stretch it belongs to.
    seg_of = [i // 8 for i in range(len(path.samples))]
    for a, b in sections:
        own = set(range(a - 1, b + 1))
        for w in range(a, b):
            p = points[w]
            for i, q in enumerate(path.samples):
                if seg_of[i] in own:
                    continue
                d = math.sqrt((p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 + (p[2] - q[2]) ** 2)
                if d < 20:
                    raise MapError("drift path: waypoint %d comes within %.0f m of another stretch" % (w, d))


# ------------------------------------------------------------------ the landscape scene


class Terrain:
    def __init__(self, track, style):
        self.track = track
        self.style = style
        xs = [p[0] for p in track.spline.samples]
        zs = [p[2] for p in track.spline.samples]
        m = style["margin"]
        cell = style["cell"]
        self.x0 = math.floor((min(xs) - m) / cell) * cell
        self.z0 = math.floor((min(zs) - m) / cell) * cell
        self.cols = int(math.ceil((max(xs) + m - self.x0) / cell)) + 1
        self.rows = int(math.ceil((max(zs) + m - self.z0) / cell)) + 1
        self.cell = cell
        rnd = random.Random(style.get("seed", 1))
        self.waves = [(rnd.uniform(0, 2 * math.pi), rnd.uniform(0, 2 * math.pi), rnd.uniform(0.6, 1.6),
                       rnd.uniform(0, math.pi)) for _ in range(5)]
        # Road samples every 4 m for the distance queries.
        self.road = [track.spline.point(i * 4.0) for i in range(int(track.length / 4.0))]
        self.heights = [self.height_at(self.x0 + c * cell, self.z0 + r * cell)
                        for r in range(self.rows) for c in range(self.cols)]

    def natural(self, x, z):
        s = self.style
        amp, wl = s["amplitude"], s["wavelength"]
        h = 0.0
        for px, pz, f, ang in self.waves:
            u = (x * math.cos(ang) + z * math.sin(ang)) / wl * f * 2 * math.pi
            v = (-x * math.sin(ang) + z * math.cos(ang)) / wl * f * 2 * math.pi
            if s["style"] == "dunes":
                h += (1 - abs(math.sin(u + px))) ** 1.6 * 0.9 + 0.1 * math.sin(v + pz)
            elif s["style"] == "snow":
                h += 0.5 * (math.sin(u + px) + math.sin(v + pz)) * 0.8
            else:
                h += 0.5 * (math.sin(u + px) * math.cos(v + pz) + 0.4 * math.sin(0.5 * u + pz))
        h = h / len(self.waves) * amp * 2
        # The rim: the landscape climbs towards its edges, hiding where the world ends.
        ex = min(x - self.x0, self.x0 + (self.cols - 1) * self.cell - x)
        ez = min(z - self.z0, self.z0 + (self.rows - 1) * self.cell - z)
        h += s.get("rim", 30) * (1 - smoothstep(0, s["margin"] * 0.7, min(ex, ez)))
        return h

    def height_at(self, x, z):
        flat_width = ROAD_WIDTH / 2 + 16
        near, low = float("inf"), float("inf")
        road_h = 0.0
        for p in self.road:
            d = math.hypot(p[0] - x, p[2] - z)
            if d < near:
                near, road_h = d, p[1]
            if d < flat_width + 12:
                low = min(low, p[1])
        shoulder = (low if low < float("inf") else road_h) - TERRAIN_BELOW_ROAD
        if near <= flat_width:
            return shoulder
        w = smoothstep(flat_width, flat_width + 60, near)
        ground = self.track.desc["track"].get("baseHeight", 0.0) + self.natural(x, z)
        return shoulder * (1 - w) + ground * w

    def sample(self, x, z):
        c = max(0, min(self.cols - 1, int(round((x - self.x0) / self.cell))))
        r = max(0, min(self.rows - 1, int(round((z - self.z0) / self.cell))))
        return self.heights[r * self.cols + c]


def build_props(track, terrain, specs, seed):
    rnd = random.Random(seed)
    out = []
    counts = {}
    for spec in specs:
        placed = 0
        tries = 0
        while placed < spec["count"] and tries < spec["count"] * 60:
            tries += 1
            x = rnd.uniform(terrain.x0 + 40, terrain.x0 + (terrain.cols - 1) * terrain.cell - 40)
            z = rnd.uniform(terrain.z0 + 40, terrain.z0 + (terrain.rows - 1) * terrain.cell - 40)
            d, _ = track.spline.nearest(x, z, step=8)
            if d < ROAD_WIDTH / 2 + 18 or d > 220:
                continue
            name = spec["template"].split("/")[-1]
            counts[name] = counts.get(name, 0) + 1
            y = terrain.sample(x, z) - 0.2
            scale = round(rnd.uniform(0.8, 1.35), 2)
            out.append(instance(spec["template"], "%s%d" % (name, counts[name]), [x, y, z],
                                [0, round(rnd.uniform(0, 360), 1), 0], scale=[scale, scale, scale]))
            placed += 1
    return out


def build_cut_scene(track, index):
    """An intro flight over the grid: from high above the first corner down behind the cars."""
    line = track.point(0)
    keys = [(0.0, track.point(140, -30, 45)), (2.0, track.point(40, 22, 18)), (4.0, track.point(-30, 6, 6))]
    positions = [r3(p) for _, p in keys]
    rotations = [r3(look_angles(p, track.point(-10 if i < 2 else 20, 0, 1))) for i, (_, p) in enumerate(keys)]
    # Keep the turn continuous for the keyframe interpolation (it blends angles as given).
    for i in range(1, len(rotations)):
        while rotations[i][1] - rotations[i - 1][1] > 180:
            rotations[i][1] -= 360
        while rotations[i][1] - rotations[i - 1][1] < -180:
            rotations[i][1] += 360
    return node("CutScene%d" % index, positions[0], rotations[0], active=False, components=[
        {"type": "Camera", "fieldOfView": 55, "depth": 3, "farClipPlane": 1500, "cullingMask": SEEN_BY_CAMERAS},
        {"type": "UI.KeyframeAnimation", "useRealTime": True, "times": [k for k, _ in keys],
         "positions": positions, "rotations": rotations},
        {"type": "UI.Sequence", "useRealTime": True, "times": [4.2],
         "steps": [[{"target": "", "call": "SetActive", "arg": False}]]}])


def build_env_scene(scene_name, track, desc, cut_scene_maps):
    env = desc["env"]
    terrain = Terrain(track, env["terrain"])
    style = env["terrain"]
    heights = [round(h, 2) for h in terrain.heights]
    sun = env["sun"]
    environment = node("Environment", active=False, components=[
        {"type": "RenderSettings", "skyColor": env["sky"], "ambientColor": env["ambient"], "fog": True,
         "fogColor": env["fogColor"], "fogStart": env["fogStart"], "fogEnd": env["fogEnd"],
         "skyGradient": True}], children=[
        node("Sun", rotation=sun["rotation"], components=[
            {"type": "Light", "color": sun["color"], "intensity": sun["intensity"]}]),
        # Drawn only: the fence keeps the cars on the track, and a landscape collider would put the
        # whole landscape into the level's navigation mesh, which only the track needs.
        node("Terrain", [terrain.x0, 0, terrain.z0], components=[
            {"type": "MeshRenderer", "primitive": "HeightField", "columns": terrain.cols, "rows": terrain.rows,
             "cellSize": [terrain.cell, terrain.cell], "material": look_of(desc)["ground"],
             "tileSize": GROUND_TILE, "color": style["color"], "heights": heights}]),
        node("Props", children=build_props(track, terrain, env["props"], style.get("seed", 1) + 7)),
    ])
    cuts = node("CutScenes", components=[
        {"type": "VelmorGameSet.CutSceneManager"},
        {"type": "UI.Sequence", "useRealTime": True, "times": [0.05],
         "steps": [[{"target": "", "component": "VelmorGameSet.CutSceneManager", "call": "SelectedLvlCutScene"}]]}],
        children=[build_cut_scene(t, i) for i, t in cut_scene_maps])
    root = node("EnvManager", components=[{"type": "VelmorGameSet.EnvManager"}], children=[environment, cuts])
    return {"name": scene_name, "nodes": [root]}, terrain


# ------------------------------------------------------------------ preview


def draw_preview(path, track, terrain, level):
    px = 1.2  # metres per pixel
    w = int((terrain.cols - 1) * terrain.cell / px)
    h = int((terrain.rows - 1) * terrain.cell / px)
    img = Canvas(w, h)
    lo, hi = min(terrain.heights), max(terrain.heights)
    for y in range(h):
        for x in range(w):
            wx = terrain.x0 + x * px
            wz = terrain.z0 + (h - 1 - y) * px
            v = (terrain.sample(wx, wz) - lo) / max(1e-6, hi - lo)
            img.set(x, y, (40 + 60 * v, 70 + 120 * v, 40 + 50 * v))

    def put(p, c, r=1):
        img.dot((p[0] - terrain.x0) / px, h - 1 - (p[2] - terrain.z0) / px, c, r)

    for i in range(int(track.length / 1.0)):
        for lat in (-6, -3, 0, 3, 6):
            put(track.point(i, lat), (150, 110, 70), 0)
    for child in level["children"]:
        if child["name"] == "RespawnZones":
            for z in child["children"]:
                put(z["position"], (255, 255, 255) if z["name"] == "RespawnZone" else (255, 60, 255), 3)
        if child["name"] == "NosBottles":
            for z in child["children"]:
                put(z["position"], (40, 120, 255), 3)
        if child["name"] == "ActionCams":
            for z in child["children"]:
                put(z["position"], (255, 200, 0), 4)
        if child["name"] == "PlayerSpawnPoint":
            put(child["position"], (255, 0, 0), 4)
    put(track.point(0), (0, 0, 0), 4)
    img.save(path)


# ------------------------------------------------------------------ main


def load_maps():
    maps = []
    for f in sorted(os.listdir(os.path.join(HERE, "maps"))):
        if f.endswith(".json"):
            with open(os.path.join(HERE, "maps", f)) as fh:
                maps.append(json.load(fh))
    maps.sort(key=lambda d: d["index"])
    return maps


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="validate and print the summary only")
    ap.add_argument("--verify", action="store_true",
                    help="exit 1 unless the committed content is exactly what the descriptions give")
    ap.add_argument("--preview", metavar="DIR", help="write a top view PNG of each map here")
    args = ap.parse_args()

    maps = load_maps()
    tracks = []
    try:
        taken = []  # points of the drift stretches so far: one shared path runs through them all
        for desc in maps:
            track = Track(desc)
            track.check()
            drifts = track.drift_windows(taken)
            for begin, span, _ in drifts:
                taken.extend(track.point(begin + k * 10.0) for k in range(-2, int(span / 10) + 6))
            tracks.append((desc, track, drifts))
        # Levels: one per map, plus the timed variants some maps declare.
        levels = []
        for desc, track, drifts in tracks:
            levels.append((desc["index"], desc, track, drifts, None))
            for v in desc.get("variants", []):
                levels.append((v["index"], desc, track, drifts, v["timeLimit"]))
        levels.sort(key=lambda e: e[0])
        if [e[0] for e in levels] != list(range(len(levels))):
            raise MapError("level indexes must run 0, 1, 2, ... without gaps: %s" % [e[0] for e in levels])

        points, sections, index_of = build_drift_path([(d["index"], t, dr) for d, t, dr in tracks])
        check_drift_path(points, sections)
    except MapError as e:
        print("trackgen: " + str(e), file=sys.stderr)
        return 1

    summary = []
    outputs = {}
    for index, desc, track, drifts, timed in levels:
        drift_idx = [index_of[(desc["index"], i)] for i in range(len(drifts))]
        level, _, title = build_level(track, desc, index, drifts, drift_idx, timed)
        lanes, lane_count = build_lanes(track, index)
        outputs["templates/Tracks/Level%d.json" % index] = level
        outputs["templates/Tracks/Lanes%d.json" % index] = lanes
        zones = next(c for c in level["children"] if c["name"] == "RespawnZones")["children"]
        summary.append("level %d %-22s %6.0f m  min radius %3.0f m  %2d respawn zones  drifts at %s  "
                       "%d lane waypoints (grid index %d)%s" %
                       (index, title, track.length, track.min_radius, len(zones),
                        ", ".join("%.0f" % b for b, _, _ in drifts), lane_count, lane_count - GRID_BACK,
                        "  timed %d s" % timed if timed else ""))
        desc.setdefault("_levels", []).append((index, level, lane_count))

    drift_nodes = [{"name": "D%d" % i, "position": r3(p)} for i, p in enumerate(points)]
    outputs["templates/Tracks/DriftPath.json"] = node("DriftPath", components=[
        {"type": "Path.FollowerPath", "closed": True, "samplesPerSegment": 8}], children=drift_nodes)

    for desc, track, drifts in tracks:
        served = [(i, track) for i, _, _ in desc["_levels"]]
        scene, terrain = build_env_scene(desc["envScene"], track, desc, served)
        outputs["scenes/%s.json" % desc["envScene"]] = scene
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            draw_preview(os.path.join(args.preview, "%s.png" % desc["name"]), track, terrain,
                         desc["_levels"][0][1])
        summary.append("%s: terrain %d x %d samples, %d props" %
                       (desc["envScene"], terrain.cols, terrain.rows,
                        len(scene["nodes"][0]["children"][0]["children"][2].get("children", []))))

    grid = sorted((i, lanes - GRID_BACK) for desc, _, _ in tracks for i, _, lanes in desc["_levels"])
    summary.append("aiStartWaypointIndex: %s" % [g for _, g in grid])
    if args.verify:
        stale = jsonfmt.stale(CONTENT, outputs)
        if stale:
            print("trackgen: out of date (run tools/trackgen/trackgen.py): " + ", ".join(stale), file=sys.stderr)
            return 1
        print("trackgen: %d generated files are up to date" % len(outputs))
        return 0
    print("\n".join(summary))
    if args.check:
        return 0
    jsonfmt.write_all(CONTENT, outputs)
    print("wrote %d files under %s" % (len(outputs), CONTENT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
