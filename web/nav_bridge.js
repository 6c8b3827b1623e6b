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
  function ok(status) {
    return R().Detour.prototype.statusSucceed.call(meshes.detour || (meshes.detour = new (R().Detour)()), status);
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
    const bmin = [bounds.bmin.x, bounds.bmin.y, bounds.bmin.z];
    const bmax = [bounds.bmax.x, bounds.bmax.y, bounds.bmax.z];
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
    const done = (handle) => {
      for (const f of free) f();
      return handle;
    };
    const hf = recast.allocHeightfield();
    free.push(() => recast.freeHeightField && recast.freeHeightField(hf));
    if (!recast.createHeightfield(ctx, hf, grid.width, grid.height, bmin, bmax, cs, ch)) return done(0);
    const areas = new M.UnsignedCharArray();
    areas.resize(triCount);
    recast.markWalkableTriangles(ctx, slope, verts, vertCount, tris, triCount, areas);
    if (walkablePtr) {
      for (let t = 0; t < triCount; ++t) if (!HEAPU8[walkablePtr + t]) areas.set_data(t, 0);
    }
    if (!recast.rasterizeTriangles(ctx, verts, vertCount, tris, areas, triCount, hf, cfg.walkableClimb)) return done(0);
    recast.filterLowHangingWalkableObstacles(ctx, cfg.walkableClimb, hf);
    recast.filterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, hf);
    recast.filterWalkableLowHeightSpans(ctx, cfg.walkableHeight, hf);
    const chf = recast.allocCompactHeightfield();
    if (!recast.buildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, hf, chf)) return done(0);
    if (!recast.erodeWalkableArea(ctx, cfg.walkableRadius, chf)) return done(0);
    let regions;
    if (partition === 1) regions = recast.buildRegionsMonotone(ctx, chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    else if (partition === 2) regions = recast.buildLayerRegions(ctx, chf, 0, cfg.minRegionArea);
    else regions = recast.buildDistanceField(ctx, chf) && recast.buildRegions(ctx, chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    if (!regions) return done(0);
    const cset = recast.allocContourSet();
    if (!recast.buildContours(ctx, chf, edgeError, cfg.maxEdgeLen, cset, 1)) return done(0);
    const pmesh = recast.allocPolyMesh();
    if (!recast.buildPolyMesh(ctx, cset, 6, pmesh)) return done(0);
    const dmesh = recast.allocPolyMeshDetail();
    if (!recast.buildPolyMeshDetail(ctx, pmesh, chf, cfg.detailSampleDist, cfg.detailSampleMaxError, dmesh)) return done(0);
    const polyCount = pmesh.get_npolys();
    if (polyCount === 0) return done(0);
    for (let p = 0; p < polyCount; ++p) pmesh.set_flags(p, pmesh.get_areas(p) ? WALKABLE_FLAG : 0);

    const params = new M.dtNavMeshCreateParams();
    const builder = new M.DetourNavMeshBuilder();
    builder.setPolyMeshCreateParams(params, pmesh);
    builder.setPolyMeshDetailCreateParams(params, dmesh);
    params.set_walkableHeight(height);
    params.set_walkableRadius(radius);
    params.set_walkableClimb(climb);
    params.set_cs(cs);
    params.set_ch(ch);
    params.set_buildBvTree(true);
    const data = builder.createNavMeshData(params);
    if (!data.success) return done(0);
    const navMesh = new M.NavMesh();
    if (!navMesh.initSolo(data.navMeshData)) return done(0);
    const query = new M.NavMeshQuery();
    query.init(navMesh, 8192);
    const filter = new M.dtQueryFilter();
    filter.setIncludeFlags(WALKABLE_FLAG);

    const handle = nextHandle++;
    meshes.set(handle, { navMesh, query, filter });
    put(boundsPtr, [pmesh.get_bmin(0), pmesh.get_bmin(1), pmesh.get_bmin(2)]);
    put(boundsPtr + 12, [pmesh.get_bmax(0), pmesh.get_bmax(1), pmesh.get_bmax(2)]);
    HEAP32[countsPtr >> 2] = 1;
    HEAP32[(countsPtr >> 2) + 1] = polyCount;
    return done(handle);
  }

  function nearestRef(m, point, extents) {
    const M = R();
    const ref = new M.UnsignedIntRef();
    const pt = new M.Vec3();
    const over = new M.BoolRef();
    const status = m.query.findNearestPoly(point, extents, m.filter, ref, pt, over);
    if (!ok(status) || !ref.value) return null;
    return { ref: ref.value, point: [pt.x, pt.y, pt.z] };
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
    free: (h) => meshes.delete(h),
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
      const M = R();
      const ext = vec(extentsPtr);
      const a = nearestRef(m, vec(startPtr), ext);
      const b = nearestRef(m, vec(endPtr), ext);
      if (!a || !b) return 0;
      const polys = new M.UnsignedIntArray();
      polys.resize(2048);
      const status = m.query.findPath(a.ref, b.ref, a.point, b.point, m.filter, polys, 2048);
      const count = polys.get_size();
      if (!ok(status) || count === 0) return 0;
      let end = b.point;
      const partial = polys.get_data(count - 1) !== b.ref;
      if (partial) {
        const closest = new M.Vec3();
        m.query.closestPointOnPoly(polys.get_data(count - 1), end, closest, new M.BoolRef());
        end = [closest.x, closest.y, closest.z];
      }
      const straight = new M.FloatArray();
      straight.resize(maxCorners * 3);
      const flags = new M.UnsignedCharArray();
      flags.resize(maxCorners);
      const refs = new M.UnsignedIntArray();
      refs.resize(maxCorners);
      const n = new M.IntRef();
      if (!ok(m.query.findStraightPath(a.point, end, polys, straight, flags, refs, n, maxCorners, 0))) return 0;
      for (let i = 0; i < n.value; ++i)
        put(cornersPtr + i * 12, [straight.get_data(i * 3), straight.get_data(i * 3 + 1), straight.get_data(i * 3 + 2)]);
      HEAP32[statusPtr >> 2] = partial ? 1 : 0;
      return n.value;
    },
    move(h, fromPtr, toPtr, extentsPtr, outPtr) {
      const m = meshes.get(h);
      if (!m) return 0;
      const M = R();
      const a = nearestRef(m, vec(fromPtr), vec(extentsPtr));
      if (!a) return 0;
      const result = new M.Vec3();
      const visited = new M.UnsignedIntArray();
      visited.resize(16);
      if (!ok(m.query.moveAlongSurface(a.ref, a.point, vec(toPtr), m.filter, result, visited, 16))) return 0;
      const p = [result.x, result.y, result.z];
      const count = visited.get_size();
      if (count > 0) {
        const hRef = new M.FloatRef();
        if (ok(m.query.getPolyHeight(visited.get_data(count - 1), p, hRef))) p[1] = hRef.value;
      }
      put(outPtr, p);
      return 1;
    },
  };
})();
