#!/usr/bin/env python3
"""Parking generator: turns the level descriptions in maps/*.json into the parking content.

Each level is a lot (floor, fence), a driving route from the start line (lines and arcs, in the
drive or the reverse gear), the bay at the route's end with the parked cars beside it, and what
stands in the way (parked cars, cones, gate posts, a ramp, hurdles that move away). Everything is
placed from the route, and every pose along it is checked to keep the car clear of every obstacle,
so a driver on the route parks without a hit.

  content/templates/Parking/Level<N>.json   one parking level (also its "DriverRoute")
  content/scenes/Parking.json               the scene: manager, the five cars of the race's roster
                                            (same bodies and tuning), camera, controls and panels

The game never runs this; its output is committed:
    python3 tools/parkgen/parkgen.py            # writes the content
    python3 tools/parkgen/parkgen.py --check    # only validates and prints the summary
    python3 tools/parkgen/parkgen.py --verify   # fails when the committed output is stale
"""

import argparse
import copy
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # runs from the source tree (and in CTest): leave no caches there
sys.path.insert(0, os.path.join(HERE, "..", "trackgen"))

import jsonfmt  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CONTENT = os.path.join(ROOT, "content")

GROUND_LAYER = 13          # floors and ramps: driving on them is no hit
TRIGGER_LAYER = 2          # "Ignore Raycast": the wheels' rays pass through
CAR_W, CAR_L = 2.0, 4.3    # the largest car of the roster, rounded up
MARGIN = 0.35              # the least gap the route keeps to anything solid, each side
ROUTE_STEP = 0.5           # metres between route waypoints
CAR_RIDE = 0.1             # the car's origin above the floor at rest
BAY_PITCH = 3.4            # centre to centre of neighbouring bays
PARKED = [1.9, 1.45, 4.2]  # a parked car's box
FENCE_H, FENCE_T = 1.2, 0.5
SPOT_SIZE = [0.6, 2.0, 0.6]  # the "finish" volume at the bay's centre: the car must cover it

COLORS = {
    "floor": [0.33, 0.34, 0.36, 1], "fence": [0.75, 0.72, 0.62, 1], "line": [0.95, 0.95, 0.9, 1],
    "bay": [0.2, 0.85, 0.35, 0.55], "cone": [1, 0.45, 0.05, 1], "post": [0.85, 0.2, 0.15, 1],
    "ramp": [0.45, 0.42, 0.38, 1], "boom": [0.95, 0.8, 0.1, 1], "fan": [0.7, 0.72, 0.75, 1],
}
PARKED_COLORS = [[0.2, 0.35, 0.75, 1], [0.8, 0.8, 0.82, 1], [0.15, 0.15, 0.17, 1], [0.6, 0.12, 0.12, 1],
                 [0.2, 0.55, 0.3, 1]]


class LevelError(Exception):
    pass


def r3(v):
    return [round(c, 3) for c in v]


def node(name, position=None, rotation=None, components=None, children=None, **extra):
    n = {"name": name}
    for k in ("tag", "layer", "active"):
        if k in extra:
            n[k] = extra.pop(k)
    if position is not None:
        n["position"] = r3(position)
    if rotation is not None:
        n["rotation"] = r3(rotation)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    if extra:
        raise ValueError("unknown node keys: %s" % list(extra))
    return n


def box_mesh(size, color):
    return {"type": "MeshRenderer", "primitive": "box", "size": r3(size), "color": color}


def box_collider(size, **kw):
    c = {"type": "Physics.BoxCollider", "size": r3(size)}
    c.update(kw)
    return c


# ------------------------------------------------------------------ the route


class Pose:
    def __init__(self, x, z, yaw, gear, y=0.0):
        self.x, self.z, self.yaw, self.gear, self.y = x, z, yaw, gear, y

    def fwd(self):
        a = math.radians(self.yaw)
        return math.sin(a), math.cos(a)

    def right(self):
        a = math.radians(self.yaw)
        return math.cos(a), -math.sin(a)

    def at(self, ahead, lateral=0.0):
        f, r = self.fwd(), self.right()
        return self.x + f[0] * ahead + r[0] * lateral, self.z + f[1] * ahead + r[1] * lateral


def build_route(steps):
    """Poses every ROUTE_STEP metres. Steps: ["D"] / ["R"] choose the gear; ["line", m];
    ["arc", radius, degrees] (positive turns right, seen along the way the car moves)."""
    pose = Pose(0.0, 0.0, 0.0, 1)
    poses = [copy.copy(pose)]
    for st in steps:
        kind = st[0]
        if kind in ("D", "R"):
            pose.gear = 1 if kind == "D" else -1
            poses[-1] = copy.copy(pose) if len(poses) == 1 else poses[-1]
            continue
        if kind == "line":
            n = max(1, int(round(abs(st[1]) / ROUTE_STEP)))
            step = st[1] / n
            for _ in range(n):
                f = pose.fwd()
                pose.x += f[0] * step * pose.gear
                pose.z += f[1] * step * pose.gear
                poses.append(copy.copy(pose))
        elif kind == "arc":
            radius, degrees = st[1], st[2]
            length = abs(math.radians(degrees)) * radius
            n = max(1, int(round(length / ROUTE_STEP)))
            for _ in range(n):
                # Turning right as seen along the motion turns the heading clockwise in either
                # gear; the car moves along its nose or its tail.
                dyaw = degrees / n
                mid = pose.yaw + dyaw / 2
                a = math.radians(mid)
                ds = length / n * pose.gear
                pose.x += math.sin(a) * ds
                pose.z += math.cos(a) * ds
                pose.yaw += dyaw
                poses.append(copy.copy(pose))
        else:
            raise LevelError("unknown route step %s" % st)
    return poses


def route_length(poses):
    return sum(math.hypot(b.x - a.x, b.z - a.z) for a, b in zip(poses, poses[1:]))


def pose_at(poses, s):
    """The pose `s` metres along the route."""
    run = 0.0
    for a, b in zip(poses, poses[1:]):
        d = math.hypot(b.x - a.x, b.z - a.z)
        if run + d >= s:
            return a
        run += d
    return poses[-1]


# ------------------------------------------------------------------ clearance


def rect_corners(cx, cz, yaw, w, l):
    a = math.radians(yaw)
    f = (math.sin(a), math.cos(a))
    r = (math.cos(a), -math.sin(a))
    out = []
    for sf, sr in ((1, 1), (1, -1), (-1, -1), (-1, 1)):
        out.append((cx + f[0] * l / 2 * sf + r[0] * w / 2 * sr, cz + f[1] * l / 2 * sf + r[1] * w / 2 * sr))
    return out


def overlap(a, b):
    """Separating axis test of two convex quads."""
    for poly in (a, b):
        for i in range(4):
            p, q = poly[i], poly[(i + 1) % 4]
            ax = (q[1] - p[1], p[0] - q[0])
            pa = [ax[0] * c[0] + ax[1] * c[1] for c in a]
            pb = [ax[0] * c[0] + ax[1] * c[1] for c in b]
            if max(pa) < min(pb) or max(pb) < min(pa):
                return False
    return True


# ------------------------------------------------------------------ one level


class Level:
    def __init__(self, desc):
        self.desc = desc
        self.poses = build_route(desc["route"])
        self.length = route_length(self.poses)
        self.end = self.poses[-1]
        self.solids = []    # (name, quad, node) of everything that counts as a hit
        self.children = []
        self.moving = []    # quads of hurdles that move away before the car comes

    def solid(self, name, x, z, yaw, size, color, y=0.0, tag=None):
        quad = rect_corners(x, z, yaw, size[0], size[2])
        n = node(name, [x, y + size[1] / 2, z], [0, yaw, 0],
                 components=[box_mesh(size, color), box_collider(size)], **({"tag": tag} if tag else {}))
        self.solids.append((name, quad))
        return n

    def build(self, index):
        d = self.desc
        kids = self.children
        w, l = d["lot"]["size"]
        z0 = d["lot"].get("back", -10.0)
        x0 = d["lot"].get("left", -w / 2)
        cx, cz = x0 + w / 2, z0 + l / 2
        kids.append(node("StartLine", [0, CAR_RIDE, 0], [0, 0, 0]))
        kids.append(node("Floor", [cx, -0.5, cz], layer=GROUND_LAYER,
                         components=[box_mesh([w, 1, l], COLORS["floor"]), box_collider([w, 1, l])]))
        fence = [
            ("FenceBack", cx, z0 - FENCE_T / 2, 90, w + 2 * FENCE_T),
            ("FenceFront", cx, z0 + l + FENCE_T / 2, 90, w + 2 * FENCE_T),
            ("FenceLeft", x0 - FENCE_T / 2, cz, 0, l),
            ("FenceRight", x0 + w + FENCE_T / 2, cz, 0, l),
        ]
        kids.append(node("Fence", children=[
            self.solid(name, x, z, yaw, [FENCE_T, FENCE_H, length], COLORS["fence"])
            for name, x, z, yaw, length in fence]))

        # The bay at the route's end: its lines, the spot, the parked cars beside it.
        e = self.end
        bay = []
        for side in (-1, 1):
            px, pz = e.at(0, side * BAY_PITCH / 2)
            bay.append(node("Line%s" % ("L" if side < 0 else "R"), [px, 0.01, pz], [0, e.yaw, 0],
                            components=[box_mesh([0.12, 0.02, 5.0], COLORS["line"])]))
        bx, bz = e.at(2.5)
        bay.append(node("LineEnd", [bx, 0.01, bz], [0, e.yaw, 0],
                        components=[box_mesh([BAY_PITCH, 0.02, 0.12], COLORS["line"])]))
        bay.append(node("Marker", [e.x, e.y + 0.02, e.z], [0, e.yaw, 0],
                        components=[box_mesh([BAY_PITCH - 0.4, 0.02, 4.6], COLORS["bay"])]))
        bay.append(node("ParkingSpot", [e.x, e.y + 1.0, e.z], [0, e.yaw, 0], tag="finish", layer=TRIGGER_LAYER,
                        components=[box_collider(SPOT_SIZE, isTrigger=True)]))
        parked = []
        k = 0
        for side in d.get("bayNeighbours", []):
            px, pz = e.at(0, side * BAY_PITCH)
            parked.append(self.solid("ParkedCar%d" % k, px, pz, e.yaw, PARKED, PARKED_COLORS[k % 5], y=e.y))
            k += 1
        # Other obstacles, placed along the route: [s, lateral, kind, yaw offset].
        for ob in d.get("obstacles", []):
            s, lateral, kind = ob[0], ob[1], ob[2]
            p = pose_at(self.poses, s)
            x, z = p.at(0, lateral)
            yaw = p.yaw + (ob[3] if len(ob) > 3 else 0)
            if kind == "car":
                parked.append(self.solid("ParkedCar%d" % k, x, z, yaw, PARKED, PARKED_COLORS[k % 5]))
                k += 1
            elif kind == "cone":
                parked.append(self.solid("Cone%d" % k, x, z, yaw, [0.45, 0.7, 0.45], COLORS["cone"]))
                k += 1
            elif kind == "post":
                parked.append(self.solid("Post%d" % k, x, z, yaw, [0.5, 1.6, 0.5], COLORS["post"]))
                k += 1
            elif kind == "wall":
                size = ob[4]
                parked.append(self.solid("Wall%d" % k, x, z, yaw, [size[0], FENCE_H, size[1]], COLORS["fence"]))
                k += 1
            else:
                raise LevelError("%s: unknown obstacle kind %s" % (d["name"], kind))
        # A gate: two posts either side of the route, `gap` metres apart.
        for i, g in enumerate(d.get("gates", [])):
            p = pose_at(self.poses, g["s"])
            for side in (-1, 1):
                x, z = p.at(0, side * (g["gap"] / 2 + 0.3))
                parked.append(self.solid("Gate%d%s" % (i, "L" if side < 0 else "R"), x, z, p.yaw,
                                         [0.6, 1.8, 0.6], COLORS["post"]))
            # The gate's wings run out to the fence so the way through is the only way.
            for side in (-1, 1):
                wing = g.get("wing", 6.0)
                x, z = p.at(0, side * (g["gap"] / 2 + 0.6 + wing / 2))
                parked.append(self.solid("Wing%d%s" % (i, "L" if side < 0 else "R"), x, z, p.yaw + 90,
                                         [0.4, FENCE_H, wing], COLORS["fence"]))
        kids.append(node("Bay", children=bay))
        kids.append(node("Obstacles", children=parked))
        if "ramp" in d:
            kids.append(self.build_ramp(d["ramp"]))
        if "hurdles" in d:
            kids.append(self.build_hurdles(d["hurdles"]))
        if "fans" in d:
            kids.append(node("Fans", children=[
                node("Fan%d" % i, [f[0], 3.0, f[1]], components=[{"type": "VelmorGameSet.Fan"}], children=[
                    node("Blade", components=[box_mesh([0.2, 2.6, 0.3], COLORS["fan"])]),
                    node("Blade2", components=[box_mesh([0.2, 0.3, 2.6], COLORS["fan"])])])
                for i, f in enumerate(d["fans"])]))
        self.check()
        wps = []
        for i, p in enumerate(self.poses):
            wps.append({"name": "D" if p.gear > 0 else "R", "position": r3([p.x, p.y, p.z])})
        kids.append(node("DriverRoute", children=wps))
        return node("ParkingLevel%d" % index, children=kids)

    def build_ramp(self, r):
        """A ramp up to a deck along the route: `s` where it starts, `length` of the slope, `height`,
        `deck` metres of level top. Both are ground, the deck's rails are not."""
        p = pose_at(self.poses, r["s"])
        h, run, deck = r["height"], r["length"], r["deck"]
        width = r.get("width", 5.0)
        slope = math.hypot(run, h)
        pitch = -math.degrees(math.atan2(h, run))
        thick = 0.4
        mx, mz = p.at(run / 2)
        # The slope's top face runs from the floor at s to the deck's height at s + length.
        ny = math.cos(math.radians(pitch))
        ramp = node("Slope", [mx, h / 2 - thick / 2 * ny, mz], [pitch, p.yaw, 0], layer=GROUND_LAYER,
                    components=[box_mesh([width, thick, slope], COLORS["ramp"]), box_collider([width, thick, slope])])
        dx, dz = p.at(run + deck / 2)
        top = node("Deck", [dx, h / 2, dz], [0, p.yaw, 0], layer=GROUND_LAYER,
                   components=[box_mesh([width, h, deck], COLORS["ramp"]), box_collider([width, h, deck])])
        # The route's poses on the ramp and deck ride up with it.
        s0 = r["s"]
        run_s = 0.0
        prev = self.poses[0]
        for q in self.poses:
            run_s += math.hypot(q.x - prev.x, q.z - prev.z)
            prev = q
            rel = run_s - s0
            if 0 <= rel <= run:
                q.y = h * rel / run
            elif run < rel <= run + deck + 0.01:
                q.y = h
        rails = []
        for side in (-1, 1):
            x, z = p.at(run + deck / 2, side * (width / 2 + 0.2))
            rails.append(self.solid("Rail%s" % ("L" if side < 0 else "R"), x, z, p.yaw, [0.3, 0.6, deck],
                                    COLORS["post"], y=h))
        self.ramp_span = (s0, s0 + run + deck)
        return node("Ramp", children=[ramp, top] + rails)

    def build_hurdles(self, hurdles):
        """Booms across the way that slide aside when the car drives into the volume before them."""
        out = []
        for i, hd in enumerate(hurdles):
            p = pose_at(self.poses, hd["s"])
            back = hd.get("triggerBack", 8.0)
            lane = hd.get("width", 6.0)
            t = pose_at(self.poses, hd["s"] - back / 2)
            tx, tz = t.at(0)
            bx, bz = p.at(0)
            # The boom in the hurdle's frame (the node sits mid-volume, turned like the way there).
            a = math.radians(t.yaw)
            dx, dz = bx - tx, bz - tz
            local = [dx * math.cos(a) - dz * math.sin(a), 1.0, dx * math.sin(a) + dz * math.cos(a)]
            rx, rz = t.right()
            slide = hd.get("slide", lane + 1.5) * hd.get("side", 1)
            boom = node("Boom", local, components=[
                {"type": "Physics.RigidBody", "isKinematic": True},
                box_mesh([lane, 0.3, 0.3], COLORS["boom"]), box_collider([lane, 0.3, 0.3])])
            out.append(node("Hurdle%d" % i, [tx, 0, tz], [0, t.yaw, 0], tag="RemoveHurdleTrigger",
                            layer=TRIGGER_LAYER, components=[
                                box_collider([lane, 3.0, back], isTrigger=True, center=[0, 1.5, 0]),
                                {"type": "VelmorGameSet.RemoveHurdleTrigger"},
                                {"type": "UI.KeyframeAnimation", "enabled": False, "times": [0, hd.get("seconds", 1.5)],
                                 "positions": [r3([tx, 0, tz]), r3([tx + rx * slide, 0, tz + rz * slide])]},
                                {"type": "VelmorGameSet.OnEvent", "onEnterActions": [
                                    {"target": "Lamp", "call": "SetActive", "arg": True}]}],
                            children=[boom, node("Lamp", local[:1] + [2.2] + local[2:], active=False, components=[
                                box_mesh([0.4, 0.4, 0.4], [0.2, 1, 0.3, 1])])]))
        return node("Hurdles", children=out)

    def check(self):
        name = self.desc["name"]
        for i, p in enumerate(self.poses):
            car = rect_corners(p.x, p.z, p.yaw, CAR_W + 2 * MARGIN, CAR_L + 2 * MARGIN)
            for sname, quad in self.solids:
                if overlap(car, quad):
                    raise LevelError("%s: the route at waypoint %d (%.1f, %.1f) comes within %.2f m of %s" %
                                     (name, i, p.x, p.z, MARGIN, sname))
        # The car must start clear, at rest: nothing within a metre of it.
        start = rect_corners(0, 0, 0, CAR_W + 2, CAR_L + 2)
        for sname, quad in self.solids:
            if overlap(start, quad):
                raise LevelError("%s: %s stands within a metre of the start" % (name, sname))


# ------------------------------------------------------------------ the scene


def ui_rect(anchor, pos, size, pivot=None):
    r = {"type": "UI.RectTransform", "anchorMin": anchor, "anchorMax": anchor, "anchoredPosition": pos, "sizeDelta": size}
    if pivot:
        r["pivot"] = pivot
    return r


def label(text, size=40):
    return {"template": "UI/ButtonLabel", "name": "Label", "components": [{"type": "UI.Text", "text": text, "fontSize": size}]}


MANAGER = "/ParkingGameManager"
PGM = "VelmorGameSet.ParkingGameManager"


def call(op, arg=None):
    a = {"target": MANAGER, "component": PGM, "call": op}
    if arg is not None:
        a["arg"] = arg
    return a


def panel_button(name, anchor, pos, size, text, actions, font=36):
    return {"template": "UI/PanelButton", "name": name, "components": [
        ui_rect(anchor, pos, size), {"type": "UI.Button", "onClick": actions}], "children": [label(text, font)]}


def hold_button(name, anchor, pos, size, text, color, down=None, up=None, font=34):
    comps = [ui_rect(anchor, pos, size), {"type": "UI.Image", "color": color}]
    trig = {"type": "UI.PointerTrigger"}
    if down:
        trig["onPointerDown"] = down
    if up:
        trig["onPointerUp"] = up
    comps.append(trig)
    return {"template": "UI/HoldButton", "name": name, "components": comps, "children": [label(text, font)]}


def build_cars():
    with open(os.path.join(CONTENT, "scenes", "Racing.json")) as f:
        racing = json.load(f)
    cars = next(n for n in racing["nodes"] if n.get("name") == "cars")
    out = []
    for car in cars["children"]:
        comps = []
        for c in car["components"]:
            if c["type"] == "Physics.RigidBody":
                c = dict(c)
                c["constraints"] = 0  # the race frees its car at the start; parking drives at once
                comps.append(c)
            elif c["type"] in ("Physics.BoxCollider", "Vehicle.VehicleController"):
                comps.append(c)
        comps.append({"type": "VelmorGameSet.MyParkingPlayer"})
        out.append({"name": car["name"], "tag": car.get("tag", "Player"), "layer": car.get("layer", 8),
                    "active": False, "components": comps, "children": car["children"]})
    return node("players", children=out)


def build_scene(level_count):
    templates = ["Parking/Level%d" % i for i in range(level_count)]
    manager = node("ParkingGameManager", components=[{
        "type": PGM, "env": "/Env", "players": "/players", "gameoverPanel": "/ParkingUI/GameoverCanvas/GameoverPanel",
        "nextBtnObj": "/ParkingUI/GameoverCanvas/GameoverPanel/NextBtn", "lvlTemplates": templates,
        "gameoverTitleText": "/ParkingUI/GameoverCanvas/GameoverPanel/Title",
        "playerHitText": "/ParkingUI/HUDCanvas/HitText", "gearText": "/ParkingUI/HUDCanvas/GearText",
        "levelListScene": "LevelSelection",
        "reverseViewYaw": 180,
        # The unlock offer after a loss: the offer panel's own scene content adds its call here.
        "onFailActions": []}])
    camera = node("CameraRig", components=[{
        "type": "Vehicle.ChaseCamera", "target": "/players/Car0", "distance": 9.5, "height": 5.5, "lookAtHeight": 0.8,
        "minFieldOfView": 55, "maxFieldOfView": 60}], children=[
        node("Main Camera", tag="MainCamera", components=[
            {"type": "Camera", "fieldOfView": 55, "farClipPlane": 600}, {"type": "AudioListener"}])])
    world = node("World", components=[
        {"type": "RenderSettings", "skyColor": [0.6, 0.75, 0.9, 1], "ambientColor": [0.45, 0.46, 0.48, 1],
         "fog": True, "fogColor": [0.72, 0.8, 0.88, 1], "fogStart": 80, "fogEnd": 400}], children=[
        node("Sun", rotation=[50, 30, 0], components=[{"type": "Light", "color": [1, 0.96, 0.88, 1], "intensity": 1.05}]),
        node("Grass", [0, -1.05, 20], components=[box_mesh([400, 1, 400], [0.32, 0.45, 0.25, 1])])])
    controls = {"name": "ControlsCanvas", "components": [
        {"type": "UI.Canvas", "sortOrder": 2},
        {"type": "Vehicle.MobileControlPanel", "leftButton": "LeftBtn", "rightButton": "RightBtn",
         "gasButton": "GasBtn", "brakeButton": "BrakeBtn"}], "children": [
        hold_button("LeftBtn", [0, 1], [110, -130], [160, 160], "<", [0.1, 0.1, 0.12, 0.55], font=60),
        hold_button("RightBtn", [0, 1], [300, -130], [160, 160], ">", [0.1, 0.1, 0.12, 0.55], font=60),
        hold_button("BrakeBtn", [1, 1], [-300, -120], [150, 150], "BRAKE", [0.75, 0.2, 0.15, 0.7],
                    down=[call("HandleBrake", 3.0)], up=[call("HandleBrake", 0.05)], font=28),
        hold_button("GasBtn", [1, 1], [-110, -130], [150, 170], "GAS", [0.2, 0.7, 0.25, 0.7], font=30),
        panel_button("DriveBtn", [1, 1], [-110, -290], [150, 80], "D", [call("GearManager", 1)], font=44),
        panel_button("ReverseBtn", [1, 1], [-300, -290], [150, 80], "R", [call("GearManager", -1)], font=44),
    ]}
    hud = {"name": "HUDCanvas", "components": [{"type": "UI.Canvas", "sortOrder": 1}], "children": [
        {"name": "HitPanel", "components": [ui_rect([0.5, 0], [0, 10], [300, 110], [0.5, 0]),
                                            {"type": "UI.Image", "color": [0.05, 0.06, 0.08, 0.45], "raycastTarget": False}]},
        {"name": "HitCaption", "components": [ui_rect([0.5, 0], [0, 16], [280, 34], [0.5, 0]),
                                              {"type": "UI.Text", "text": "HITS", "fontSize": 28, "alignment": "MiddleCenter",
                                               "color": [0.85, 0.9, 1, 1]}]},
        {"name": "HitText", "components": [ui_rect([0.5, 0], [0, 50], [280, 60], [0.5, 0]),
                                           {"type": "UI.Text", "text": "0/3", "fontSize": 54, "alignment": "MiddleCenter",
                                            "color": [1, 1, 1, 1]}]},
        {"name": "GearPanel", "components": [ui_rect([1, 0], [-20, 10], [160, 110], [1, 0]),
                                             {"type": "UI.Image", "color": [0.05, 0.06, 0.08, 0.45], "raycastTarget": False}]},
        {"name": "GearCaption", "components": [ui_rect([1, 0], [-20, 16], [160, 34], [1, 0]),
                                               {"type": "UI.Text", "text": "GEAR", "fontSize": 28, "alignment": "MiddleCenter",
                                                "color": [0.85, 0.9, 1, 1]}]},
        {"name": "GearText", "components": [ui_rect([1, 0], [-20, 50], [160, 60], [1, 0]),
                                            {"type": "UI.Text", "text": "D", "fontSize": 54, "alignment": "MiddleCenter",
                                             "color": [1, 0.8, 0.25, 1]}]},
        panel_button("PauseBtn", [0, 0], [70, 60], [100, 80], "II",
                     [call("SetTimescale", 0.0), {"target": "/ParkingUI/PauseCanvas/PausePanel", "call": "SetActive", "arg": True}]),
    ]}
    centre = [0.5, 0.5]
    pause = {"name": "PauseCanvas", "components": [{"type": "UI.Canvas", "sortOrder": 20}], "children": [
        {"name": "PausePanel", "active": False, "components": [
            {"type": "UI.RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "UI.Image", "color": [0, 0, 0, 0.6]}], "children": [
            {"name": "Title", "components": [ui_rect(centre, [0, -220], [600, 90]),
                                             {"type": "UI.Text", "text": "PAUSED", "fontSize": 80, "alignment": "MiddleCenter"}]},
            panel_button("ResumeBtn", centre, [0, -80], [320, 80], "RESUME",
                         [call("SetTimescale", 1.0), {"target": "..", "call": "SetActive", "arg": False}]),
            panel_button("ReplayBtn", centre, [0, 20], [320, 80], "REPLAY", [call("Replay")]),
            panel_button("HomeBtn", centre, [0, 120], [320, 80], "HOME", [call("SwitchScene", "MainMenu")]),
        ]}]}
    gameover = {"name": "GameoverCanvas", "components": [{"type": "UI.Canvas", "sortOrder": 30}], "children": [
        {"name": "GameoverPanel", "active": False, "components": [
            {"type": "UI.RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "UI.Image", "color": [0, 0, 0, 0.8]}], "children": [
            {"name": "Title", "components": [ui_rect(centre, [0, -200], [800, 110]),
                                             {"type": "UI.Text", "text": "", "fontSize": 96, "alignment": "MiddleCenter",
                                              "color": [1, 0.8, 0.25, 1]}]},
            dict(panel_button("NextBtn", centre, [0, -60], [340, 90], "NEXT", [call("Next")], font=40), active=False),
            panel_button("ReplayBtn", centre, [0, 50], [340, 90], "REPLAY", [call("Replay")], font=40),
            panel_button("HomeBtn", centre, [0, 160], [340, 90], "HOME", [call("SwitchScene", "MainMenu")], font=40),
            panel_button("LevelsBtn", centre, [0, 270], [340, 90], "LEVELS", [call("SwitchScene", "LevelSelection")],
                         font=40),
        ]}]}
    loading = node("Loading", components=[{"type": "VelmorGameSet.Loading"}, {"type": "UI.Canvas", "sortOrder": 50}],
                   children=[{"name": "LoadingPanel", "active": False, "components": [
                       {"type": "UI.RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                       {"type": "UI.Image", "color": [0.05, 0.06, 0.09, 1]}], "children": [
                       {"name": "Text", "components": [ui_rect(centre, [0, 0], [800, 100]),
                                                       {"type": "UI.Text", "text": "LOADING...", "fontSize": 64,
                                                        "alignment": "MiddleCenter"}]}]}])
    ui = node("ParkingUI", children=[hud, controls, pause, gameover])
    return {"name": "Parking", "nodes": [world, camera, manager, node("Env"), build_cars(), ui, loading]}


# ------------------------------------------------------------------ main


def load_levels():
    levels = []
    for f in sorted(os.listdir(os.path.join(HERE, "maps"))):
        if f.endswith(".json"):
            with open(os.path.join(HERE, "maps", f)) as fh:
                levels.append(json.load(fh))
    levels.sort(key=lambda d: d["index"])
    if [d["index"] for d in levels] != list(range(len(levels))):
        raise LevelError("level indexes must run 0, 1, 2, ... without gaps: %s" % [d["index"] for d in levels])
    return levels


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="validate and print the summary only")
    ap.add_argument("--verify", action="store_true",
                    help="exit 1 unless the committed content is exactly what the descriptions give")
    args = ap.parse_args()
    outputs = {}
    summary = []
    try:
        descs = load_levels()
        for d in descs:
            lv = Level(d)
            outputs["templates/Parking/Level%d.json" % d["index"]] = lv.build(d["index"])
            gears = sum(1 for a, b in zip(lv.poses, lv.poses[1:]) if a.gear != b.gear)
            summary.append("level %d %-28s route %5.1f m, %d gear changes, %d solids" %
                           (d["index"], d["title"], lv.length, gears, len(lv.solids)))
        outputs["scenes/Parking.json"] = build_scene(len(descs))
    except LevelError as e:
        print("parkgen: " + str(e), file=sys.stderr)
        return 1
    if args.verify:
        stale = jsonfmt.stale(CONTENT, outputs)
        if stale:
            print("parkgen: out of date (run tools/parkgen/parkgen.py): " + ", ".join(stale), file=sys.stderr)
            return 1
        print("parkgen: %d generated files are up to date" % len(outputs))
        return 0
    print("\n".join(summary))
    if args.check:
        return 0
    jsonfmt.write_all(CONTENT, outputs)
    print("wrote %d files under %s" % (len(outputs), CONTENT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
