// The page's navigation bridge against the real npm Recast module, with the game's memory faked
// by a plain buffer: builds a mesh over a floor with a wall and walks paths across it.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import Recast from '@recast-navigation/wasm/wasm';

const here = path.dirname(fileURLToPath(import.meta.url));
const bridgeSource = fs.readFileSync(path.join(here, '..', 'nav_bridge.js'), 'utf8');

// A fake wasm heap with a bump allocator; pointers are byte offsets as in the game.
function makeHeap(recast) {
  const buffer = new ArrayBuffer(1 << 22);
  const heap = {
    HEAPF32: new Float32Array(buffer),
    HEAP32: new Int32Array(buffer),
    HEAPU8: new Uint8Array(buffer),
    Module: { velmorRecast: recast },
  };
  let top = 16;
  heap.alloc = (bytes) => {
    const p = top;
    top += (bytes + 15) & ~15;
    return p;
  };
  heap.floats = (values) => {
    const p = heap.alloc(values.length * 4);
    heap.HEAPF32.set(values, p >> 2);
    return p;
  };
  heap.ints = (values) => {
    const p = heap.alloc(values.length * 4);
    heap.HEAP32.set(values, p >> 2);
    return p;
  };
  heap.read = (p, n) => Array.from(heap.HEAPF32.subarray(p >> 2, (p >> 2) + n));
  const run = new Function('Module', 'HEAPF32', 'HEAP32', 'HEAPU8', bridgeSource + '\nreturn Module.velmorNav;');
  heap.nav = run(heap.Module, heap.HEAPF32, heap.HEAP32, heap.HEAPU8);
  return heap;
}

// A 40 x 40 m floor (two triangles, wound clockwise from above) and a 1 m thick wall box across
// its middle from x = -20 to x = 10, so a path from south to north goes round its east end.
function floorWithWall() {
  const verts = [-20, 0, -20, 20, 0, -20, 20, 0, 20, -20, 0, 20];
  const tris = [0, 2, 1, 0, 3, 2];
  const box = (x0, x1, z0, z1, h) => {
    const b = verts.length / 3;
    for (const [x, y, z] of [[x0, 0, z0], [x1, 0, z0], [x1, 0, z1], [x0, 0, z1], [x0, h, z0], [x1, h, z0], [x1, h, z1], [x0, h, z1]])
      verts.push(x, y, z);
    const faces = [4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1, 3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2];
    for (const f of faces) tris.push(b + f);
  };
  box(-20, 10, -0.5, 0.5, 3);
  return { verts, tris };
}

const defaults = [0.3, 0.2, 0.5, 2.0, 0.9, 45, 48, 8, 20, 12, 1.3, 6, 1, 0];

function buildMesh(heap, geometry, walkable = null, settings = defaults) {
  const v = heap.floats(geometry.verts);
  const t = heap.ints(geometry.tris);
  let w = 0;
  if (walkable) {
    w = heap.alloc(walkable.length);
    heap.HEAPU8.set(walkable, w);
  }
  const s = heap.floats(settings);
  const bounds = heap.alloc(24);
  const counts = heap.alloc(8);
  const handle = heap.nav.build(v, geometry.verts.length / 3, t, geometry.tris.length / 3, w, s, bounds, counts);
  return { handle, bounds: heap.read(bounds, 6), polygons: heap.HEAP32[(counts >> 2) + 1] };
}

const wasmPath = path.join(here, '..', 'node_modules', '@recast-navigation', 'wasm', 'dist', 'recast-navigation.wasm.wasm');
const recast = await Recast({ wasmBinary: fs.readFileSync(wasmPath) });

test('builds over the floor and paths round the wall', () => {
  const heap = makeHeap(recast);
  const mesh = buildMesh(heap, floorWithWall());
  assert.ok(mesh.handle > 0, 'a mesh handle');
  assert.ok(mesh.polygons > 2, `polygons: ${mesh.polygons}`);
  assert.ok(mesh.bounds[0] < -19 && mesh.bounds[3] > 19, `bounds ${mesh.bounds}`);

  const start = heap.floats([0, 0, -10]);
  const end = heap.floats([0, 0, 10]);
  const ext = heap.floats([2, 4, 2]);
  const corners = heap.alloc(256 * 12);
  const status = heap.alloc(4);
  const n = heap.nav.path(mesh.handle, start, end, ext, corners, 256, status);
  assert.ok(n >= 3, `corners: ${n}`);
  assert.equal(heap.HEAP32[status >> 2], 0, 'complete');
  const pts = [];
  for (let i = 0; i < n; ++i) pts.push(heap.read(corners + i * 12, 3));
  // The way round passes east of the wall's end.
  assert.ok(pts.some((p) => p[0] > 10), JSON.stringify(pts));
  const last = pts[n - 1];
  assert.ok(Math.hypot(last[0], last[2] - 10) < 0.5, `ends at the goal: ${last}`);
});

test('nearest point snaps onto the floor, off-mesh points find nothing', () => {
  const heap = makeHeap(recast);
  const mesh = buildMesh(heap, floorWithWall());
  const out = heap.alloc(12);
  assert.equal(heap.nav.nearest(mesh.handle, heap.floats([5, 1.5, -5]), heap.floats([2, 4, 2]), out), 1);
  const p = heap.read(out, 3);
  assert.ok(Math.abs(p[1]) < 0.5 && Math.abs(p[0] - 5) < 0.1, `${p}`);
  assert.equal(heap.nav.nearest(mesh.handle, heap.floats([100, 0, 100]), heap.floats([2, 4, 2]), out), 0);
  assert.equal(heap.nav.nearest(999, heap.floats([0, 0, 0]), heap.floats([2, 4, 2]), out), 0, 'unknown handle');
});

test('moving along the surface stops at the wall', () => {
  const heap = makeHeap(recast);
  const mesh = buildMesh(heap, floorWithWall());
  const out = heap.alloc(12);
  const ok = heap.nav.move(mesh.handle, heap.floats([0, 0, -5]), heap.floats([0, 0, 5]), heap.floats([1, 3, 1]), out);
  assert.equal(ok, 1);
  const p = heap.read(out, 3);
  assert.ok(p[2] < -0.5, `held south of the wall: ${p}`);
});

test('triangles marked not walkable carry no mesh; a freed mesh answers nothing', () => {
  const heap = makeHeap(recast);
  const g = floorWithWall();
  const none = buildMesh(heap, g, new Array(g.tris.length / 3).fill(0));
  assert.equal(none.handle, 0);
  const mesh = buildMesh(heap, g);
  heap.nav.free(mesh.handle);
  const out = heap.alloc(12);
  assert.equal(heap.nav.nearest(mesh.handle, heap.floats([5, 0, -5]), heap.floats([2, 4, 2]), out), 0);
});

test('a saved mesh loads back and answers the same paths', () => {
  const heap = makeHeap(recast);
  const mesh = buildMesh(heap, floorWithWall());
  const size = heap.nav.savedSize(mesh.handle);
  assert.ok(size > 100, `saved bytes: ${size}`);
  const saved = heap.alloc(size);
  assert.equal(heap.nav.saveTo(mesh.handle, saved), size);
  const loaded = heap.nav.load(saved, size);
  assert.ok(loaded > 0 && loaded !== mesh.handle);
  const route = (h) => {
    const corners = heap.alloc(256 * 12);
    const n = heap.nav.path(h, heap.floats([0, 0, -10]), heap.floats([0, 0, 10]), heap.floats([2, 4, 2]), corners, 256,
      heap.alloc(4));
    return heap.read(corners, n * 3);
  };
  assert.deepEqual(route(loaded), route(mesh.handle));
  heap.nav.free(loaded);
  heap.nav.free(mesh.handle);
  // Bytes that are no Detour tile are refused, not crashed on.
  const junk = heap.alloc(64);
  heap.HEAPU8.fill(7, junk, junk + 64);
  assert.equal(heap.nav.load(junk, 64), 0);
});
