"""A closed centre line through control points, sampled densely so that anything can be placed by
its distance along the track.

The curve is the centripetal Catmull-Rom spline the engine's road mesh uses (MakeRoad), so what
is placed here lies on the road that is drawn and collided with.
"""

import bisect
import math


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, k):
    return (a[0] * k, a[1] * k, a[2] * k)


def length(a):
    return math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def normalize(a):
    n = length(a)
    return scale(a, 1.0 / n) if n > 1e-9 else (0.0, 0.0, 1.0)


def catmull_rom(p0, p1, p2, p3, u):
    """The engine's centripetal Catmull-Rom point between p1 and p2 (u in 0..1)."""

    def knot(t, a, b):
        return t + max(math.sqrt(length(sub(b, a))), 1e-4)

    t0 = 0.0
    t1 = knot(t0, p0, p1)
    t2 = knot(t1, p1, p2)
    t3 = knot(t2, p2, p3)
    t = t1 + (t2 - t1) * u

    def mix(pa, pb, ta, tb):
        return add(scale(pa, (tb - t) / (tb - ta)), scale(pb, (t - ta) / (tb - ta)))

    a1 = mix(p0, p1, t0, t1)
    a2 = mix(p1, p2, t1, t2)
    a3 = mix(p2, p3, t2, t3)
    b1 = mix(a1, a2, t0, t2)
    b2 = mix(a2, a3, t1, t3)
    return mix(b1, b2, t1, t2)


class ClosedSpline:
    """A closed curve through `points` (x, y, z), sampled `per_segment` times per segment."""

    def __init__(self, points, per_segment=48):
        self.points = [tuple(float(c) for c in p) for p in points]
        n = len(self.points)
        if n < 4:
            raise ValueError("a closed track needs at least 4 control points")
        self.samples = []
        self.control_index = []  # sample index of each control point
        for s in range(n):
            p0, p1, p2, p3 = (self.points[(s + k) % n] for k in (-1, 0, 1, 2))
            self.control_index.append(len(self.samples))
            for k in range(per_segment):
                self.samples.append(p1 if k == 0 else catmull_rom(p0, p1, p2, p3, k / per_segment))
        self.samples.append(self.samples[0])
        self.dist = [0.0]
        for i in range(1, len(self.samples)):
            self.dist.append(self.dist[-1] + length(sub(self.samples[i], self.samples[i - 1])))
        self.length = self.dist[-1]

    def wrap(self, s):
        return s % self.length

    def point(self, s):
        s = self.wrap(s)
        i = max(0, bisect.bisect_right(self.dist, s) - 1)
        i = min(i, len(self.samples) - 2)
        span = self.dist[i + 1] - self.dist[i]
        f = (s - self.dist[i]) / span if span > 1e-9 else 0.0
        return add(self.samples[i], scale(sub(self.samples[i + 1], self.samples[i]), f))

    def tangent(self, s, h=1.5):
        return normalize(sub(self.point(s + h), self.point(s - h)))

    def right(self, s):
        """Sideways to the right, level (the road's cross direction)."""
        t = self.tangent(s)
        return normalize((t[2], 0.0, -t[0]))

    def heading(self, s):
        """Yaw in degrees (0 along +Z, positive towards +X)."""
        t = self.tangent(s)
        return math.degrees(math.atan2(t[0], t[2]))

    def pitch(self, s):
        """Pitch in degrees the engine's way (positive looks down)."""
        t = self.tangent(s)
        return math.degrees(math.asin(max(-1.0, min(1.0, -t[1]))))

    def curvature(self, s, h=6.0):
        """Signed turn rate in degrees per metre (positive turns right)."""
        a = self.heading(s - h)
        b = self.heading(s + h)
        d = (b - a + 180.0) % 360.0 - 180.0
        return d / (2 * h)

    def offset_point(self, s, lateral, up=0.0):
        p = self.point(s)
        r = self.right(s)
        return (p[0] + r[0] * lateral, p[1] + up, p[2] + r[2] * lateral)

    def control_distance(self, index):
        return self.dist[self.control_index[index]]

    def nearest(self, x, z, step=1):
        """(horizontal distance, distance along) of the sample nearest to (x, z)."""
        best = (float("inf"), 0.0)
        for i in range(0, len(self.samples) - 1, step):
            p = self.samples[i]
            d = (p[0] - x) ** 2 + (p[2] - z) ** 2
            if d < best[0]:
                best = (d, self.dist[i])
        return math.sqrt(best[0]), best[1]
