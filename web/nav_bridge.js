// Navigation for the browser build: the game's wasm hands its level triangles and queries to the
// Recast/Detour module from npm (@recast-navigation/wasm), loaded by page.js as Module.velmorRecast.
// One mesh over the whole level (the module builds a single tile); handles are small integers.
Module.velmorNav = (function () {
  const meshes = new Map();
  let nextHandle = 1;
  const WALKABLE_FLAG = 1;
  const R = () => Module.velmorRecast;

  function vec(ptr) {
    const i = ptr >> 2;
    return [HEAPF32[i], HEAPF32[i + 1], HEAPF32[i + 2]];
  }
  function put(ptr, v) {
    const i = ptr >> 2;
    HEAPF32[i] = v[0];
    HEAPF32[i + 1] = v[1];
    HEAPF32[i + 2] = v[2];
  }
  let detour = null;
  function ok(status) {
    if (!detour) detour = new (R().Detour)();
    return detour.statusSucceed(status);
  }

  function build(vertsPtr, vertCount, trisPtr, triCount, walkablePtr, settingsPtr, boundsPtr, countsPtr) {
    const M = R();
    const s = HEAPF32.subarray(settingsPtr >> 2, (settingsPtr >> 2) + 14);
    const [cs, ch, radius, height, climb, slope] = [s[0], s[1], s[2], s[3], s[4], s[5]];
    const regionMin = s[7], regionMerge = s[8], edgeLen = s[9], edgeError = s[10];
    const detailDist = s[11], detailError = s[12], partition = s[13] | 0;

    const verts = new M.FloatArray();
    verts.copy(Array.from(HEAPF32.subarray(vertsPtr >> 2, (vertsPtr >> 2) + vertCount * 3)), vertCount * 3);
    const tris = new M.IntArray();
    tris.copy(Array.from(HEAP32.subarray(trisPtr >> 2, (trisPtr >> 2) + triCount * 3)), triCount * 3);
    const recast = new M.Recast();
    const bounds = recast.calcBounds(verts, vertCount);
    const bmin = [0, 1, 2].map((i) => bounds.get_bmin(i));
    const bmax = [0, 1, 2].map((i) => bounds.get_bmax(i));
    const grid = recast.calcGridSize(bmin, bmax, cs);

    const cfg = {
      walkableHeight: Math.max(3, Math.ceil(height / ch)),
      walkableClimb: Math.floor(climb / ch),
      walkableRadius: Math.ceil(radius / cs),
      maxEdgeLen: Math.floor(edgeLen / cs),
      minRegionArea: Math.round(regionMin * regionMin),
      mergeRegionArea: Math.round(regionMerge * regionMerge),
      detailSampleDist: detailDist < 0.9 ? 0 : cs * detailDist,
      detailSampleMaxError: ch * detailError,
    };
    const ctx = new M.rcContext(false);
    const free = [];
    const done = (handle, step) => {
      if (!handle && step) console.warn('navigation build stopped at ' + step);
      for (const f of free) f();
      return handle;
    };
    const keep = (obj, release) => {
      free.push(release || (() => M.destroy(obj)));
      return obj;
    };
    keep(verts, () => { verts.free(); M.destroy(verts); });
    keep(tris, () => { tris.free(); M.destroy(tris); });
    keep(ctx);
    keep(recast);
    const hf = keep(recast.allocHeightfield(), () => recast.freeHeightfield(hf));
    if (!recast.createHeightfield(ctx, hf, grid.get_width(), grid.get_height(), bmin, bmax, cs, ch)) return done(0, 'createHeightfield');
    const areas = keep(new M.UnsignedCharArray(), () => { areas.free(); M.destroy(areas); });
    areas.resize(triCount);
    recast.markWalkableTriangles(ctx, slope, verts, vertCount, tris, triCount, areas);
    if (walkablePtr) {
      for (let t = 0; t < triCount; ++t) if (!HEAPU8[walkablePtr + t]) areas.set_data(t, 0);
    }
    if (!recast.rasterizeTriangles(ctx, verts, vertCount, tris, areas, triCount, hf, cfg.walkableClimb)) return done(0, 'rasterizeTriangles');
    recast.filterLowHangingWalkableObstacles(ctx, cfg.walkableClimb, hf);
    recast.filterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, hf);
    recast.filterWalkableLowHeightSpans(ctx, cfg.walkableHeight, hf);
    const chf = keep(recast.allocCompactHeightfield(), () => recast.freeCompactHeightfield(chf));
    if (!recast.buildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, hf, chf)) return done(0, 'buildCompactHeightfield');
    if (!recast.erodeWalkableArea(ctx, cfg.walkableRadius, chf)) return done(0, 'erodeWalkableArea');
    let regions;
    if (partition === 1) regions = recast.buildRegionsMonotone(ctx, chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    else if (partition === 2) regions = recast.buildLayerRegions(ctx, chf, 0, cfg.minRegionArea);
    else regions = recast.buildDistanceField(ctx, chf) && recast.buildRegions(ctx, chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    if (!regions) return done(0, 'regions');
    const cset = keep(recast.allocContourSet(), () => recast.freeContourSet(cset));
    if (!recast.buildContours(ctx, chf, edgeError, cfg.maxEdgeLen, cset, 1)) return done(0, 'buildContours');
    const pmesh = keep(recast.allocPolyMesh(), () => recast.freePolyMesh(pmesh));
    if (!recast.buildPolyMesh(ctx, cset, 6, pmesh)) return done(0, 'buildPolyMesh');
    const dmesh = keep(recast.allocPolyMeshDetail(), () => recast.freePolyMeshDetail(dmesh));
    if (!recast.buildPolyMeshDetail(ctx, pmesh, chf, cfg.detailSampleDist, cfg.detailSampleMaxError, dmesh)) return done(0, 'buildPolyMeshDetail');
    const polyCount = pmesh.get_npolys();
    if (polyCount === 0) return done(0, 'polyCount');
    for (let p = 0; p < polyCount; ++p) pmesh.set_flags(p, pmesh.get_areas(p) ? WALKABLE_FLAG : 0);

    const params = keep(new M.dtNavMeshCreateParams());
    const builder = keep(new M.DetourNavMeshBuilder());
    builder.setPolyMeshCreateParams(params, pmesh);
    builder.setPolyMeshDetailCreateParams(params, dmesh);
    params.set_walkableHeight(height);
    params.set_walkableRadius(radius);
    params.set_walkableClimb(climb);
    params.set_cs(cs);
    params.set_ch(ch);
    params.set_buildBvTree(true);
    const data = builder.createNavMeshData(params);
    if (!data.success) return done(0, 'createNavMeshData');
    const tile = data.navMeshData;
    const bytes = M.HEAPU8.slice(tile.getDataPointer(), tile.getDataPointer() + tile.get_size());
    const handle = adopt(tile, bytes);
    if (!handle) return done(0, 'initSolo');
    put(boundsPtr, [pmesh.get_bmin(0), pmesh.get_bmin(1), pmesh.get_bmin(2)]);
    put(boundsPtr + 12, [pmesh.get_bmax(0), pmesh.get_bmax(1), pmesh.get_bmax(2)]);
    HEAP32[countsPtr >> 2] = 1;
    HEAP32[(countsPtr >> 2) + 1] = polyCount;
    return done(handle);
  }

  // A mesh over one tile of Detour data (the navigation mesh takes the tile's memory); `bytes`
  // is kept as the copy the game saves.
  function adopt(tile, bytes) {
    const M = R();
    const navMesh = new M.NavMesh();
    if (!navMesh.initSolo(tile)) return 0;
    const query = new M.NavMeshQuery();
    query.init(navMesh, 8192);
    const filter = new M.dtQueryFilter();
    filter.setIncludeFlags(WALKABLE_FLAG);
    const handle = nextHandle++;
    meshes.set(handle, { navMesh, query, filter, bytes });
    return handle;
  }

  // Out-parameters and buffers for the queries, made once: the module's objects live in its own
  // memory until destroyed, and agents query every frame.
  let scratch = null;
  function tmp() {
    if (scratch) return scratch;
    const M = R();
    const array = (Type, n) => {
      const a = new Type();
      a.resize(n);
      return a;
    };
    scratch = {
      ref: new M.UnsignedIntRef(), pt: new M.Vec3(), over: new M.BoolRef(), closest: new M.Vec3(),
      polys: array(M.UnsignedIntArray, 2048), straight: array(M.FloatArray, 256 * 3),
      flags: array(M.UnsignedCharArray, 256), refs: array(M.UnsignedIntArray, 256), count: new M.IntRef(),
      result: new M.Vec3(), visited: array(M.UnsignedIntArray, 16), height: new M.FloatRef(),
    };
    return scratch;
  }

  function nearestRef(m, point, extents) {
    const t = tmp();
    const status = m.query.findNearestPoly(point, extents, m.filter, t.ref, t.pt, t.over);
    if (!ok(status) || !t.ref.value) return null;
    return { ref: t.ref.value, point: [t.pt.x, t.pt.y, t.pt.z] };
  }

  return {
    ready: () => !!Module.velmorRecast,
    build: (...a) => {
      try {
        return build(...a);
      } catch (e) {
        console.warn('navigation build failed: ' + e);
        return 0;
      }
    },
    // The saved form of a mesh: its tile's bytes.
    savedSize: (h) => (meshes.has(h) ? meshes.get(h).bytes.length : 0),
    saveTo(h, outPtr) {
      const m = meshes.get(h);
      if (!m) return 0;
      HEAPU8.set(m.bytes, outPtr);
      return m.bytes.length;
    },
    load(ptr, size) {
      try {
        const M = R();
        const bytes = HEAPU8.slice(ptr, ptr + size);
        const tile = new M.UnsignedCharArray();
        tile.resize(size);
        M.HEAPU8.set(bytes, tile.getDataPointer());
        return adopt(tile, bytes);
      } catch (e) {
        console.warn('saved navigation mesh refused: ' + e);
        return 0;
      }
    },
    free(h) {
      const m = meshes.get(h);
      if (!m) return;
      meshes.delete(h);
      const M = R();
      m.query.destroy();
      m.navMesh.destroy();
      M.destroy(m.filter);
    },
    nearest(h, pointPtr, extentsPtr, outPtr) {
      const m = meshes.get(h);
      if (!m) return 0;
      const n = nearestRef(m, vec(pointPtr), vec(extentsPtr));
      if (!n) return 0;
      put(outPtr, n.point);
      return 1;
    },
    path(h, startPtr, endPtr, extentsPtr, cornersPtr, maxCorners, statusPtr) {
      const m = meshes.get(h);
      if (!m) return 0;
      const t = tmp();
      const ext = vec(extentsPtr);
      const a = nearestRef(m, vec(startPtr), ext);
      const b = nearestRef(m, vec(endPtr), ext);
      if (!a || !b) return 0;
      const polys = t.polys;
      polys.resize(2048);
      const status = m.query.findPath(a.ref, b.ref, a.point, b.point, m.filter, polys, 2048);
      const count = polys.get_size();
      if (!ok(status) || count === 0) return 0;
      let end = b.point;
      const partial = polys.get_data(count - 1) !== b.ref;
      if (partial) {
        m.query.closestPointOnPoly(polys.get_data(count - 1), end, t.closest, t.over);
        end = [t.closest.x, t.closest.y, t.closest.z];
      }
      maxCorners = Math.min(maxCorners, 256);
      // Plain property reads: the toolchain's JavaScript minifier mishandles destructuring.
      const straight = t.straight, n = t.count;
      if (!ok(m.query.findStraightPath(a.point, end, polys, straight, t.flags, t.refs, n, maxCorners, 0))) return 0;
      for (let i = 0; i < n.value; ++i)
        put(cornersPtr + i * 12, [straight.get_data(i * 3), straight.get_data(i * 3 + 1), straight.get_data(i * 3 + 2)]);
      HEAP32[statusPtr >> 2] = partial ? 1 : 0;
      return n.value;
    },
    move(h, fromPtr, toPtr, extentsPtr, outPtr) {
      const m = meshes.get(h);
      if (!m) return 0;
      const a = nearestRef(m, vec(fromPtr), vec(extentsPtr));
      if (!a) return 0;
      const t = tmp();
      const result = t.result, visited = t.visited, height = t.height;
      visited.resize(16);
      if (!ok(m.query.moveAlongSurface(a.ref, a.point, vec(toPtr), m.filter, result, visited, 16))) return 0;
      const p = [result.x, result.y, result.z];
      const count = visited.get_size();
      if (count > 0) {
        if (ok(m.query.getPolyHeight(visited.get_data(count - 1), p, height))) p[1] = height.value;
      }
      put(outPtr, p);
      return 1;
    },
  };
})();
