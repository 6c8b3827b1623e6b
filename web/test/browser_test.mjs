// The page in a real browser: headless Chromium driven over its DevTools protocol. Plays the start
// scene, a race with taps on its on-screen buttons to the results, checks pixels of screenshots,
// the saved coins after a reload, and the random draws against the desktop build's.
//
//   node --test web/test/browser_test.mjs      (after scripts/web; VELMOR_WEB_PAGE=dir to override)
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';
import { decodePng, regionStats, differingFraction } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = process.env.VELMOR_WEB_PAGE || path.join(here, '..', '..', 'build-web', 'page');

// Chromium from PATH (or VELMOR_CHROMIUM): users' browsers may live elsewhere than Debian's.
function findChromium() {
  if (process.env.VELMOR_CHROMIUM) return process.env.VELMOR_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (set VELMOR_CHROMIUM)');
}

// The same table the desktop build's random test pins (seed 20261225, one engine throughout).
const PINNED_DRAWS = [
  [0, 10, [2, 5, 9, 0]],
  [-50, 50, [-38, 1, -38, 33]],
  [0, 1000000, [728415, 577930, 580094, 593543]],
  [-2147483648, 2147483647, [-1020615935, 666700359, 663000124, 1238542813]],
  [7, 8, [7, 7, 7, 7]],
  [0, 3, [0, 2, 1, 0]],
];

const VIEW = { width: 960, height: 540, deviceScaleFactor: 2, hasTouch: true, isMobile: false, isLandscape: true };

let server, browser, profile;

test.before(async () => {
  assert.ok(fs.existsSync(path.join(pageDir, 'velmor.wasm')), `no page in ${pageDir}: run scripts/web`);
  server = await serve(pageDir);
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmor-web-profile-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic', '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir: profile });
});

test.after(async () => {
  await browser?.close();
  await server?.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

// A page of the game: console kept for failure messages, helpers to wait on the game's state.
async function open(query = '') {
  const page = await browser.newPage();
  await page.setViewport(VIEW);
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  await page.goto(`${server.url}/index.html${query}`);
  const game = {
    page,
    log,
    call: (fn, ...args) => page.evaluate((fn, args) => {
      const M = window.Module;
      const types = args.map((a) => (typeof a === 'string' ? 'string' : 'number'));
      const text = ['_text', '_scene', '_probe', '_tilt', '_result'].some((end) => fn.endsWith(end));
      return M.ccall(fn, text ? 'string' : 'number', types, args);
    }, fn, args),
    scene: () => game.call('velmor_web_scene'),
    active: (p) => game.call('velmor_web_node_active', p),
    text: (p) => game.call('velmor_web_text', p),
    saved: (key) => game.call('velmor_web_saved_int', key),
    async rect(p) {
      return page.evaluate((p) => {
        const M = window.Module;
        const out = M._malloc(16);
        const ok = M.ccall('velmor_web_rect', 'number', ['string', 'number'], [p, out]);
        const r = ok ? Array.from(M.HEAPF32.subarray(out >> 2, (out >> 2) + 4)) : null;
        M._free(out);
        // Drawable pixels to the page's CSS pixels.
        const c = document.getElementById('canvas');
        const s = c.clientWidth / c.width;
        return r && { x: r[0] * s, y: r[1] * s, w: r[2] * s, h: r[3] * s, scale: s };
      }, p);
    },
    async tap(p) {
      const r = await game.rect(p);
      assert.ok(r, `${p} is not on screen`);
      await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
      return r;
    },
    async until(what, fn, seconds) {
      const end = Date.now() + seconds * 1000;
      for (;;) {
        const v = await fn();
        if (v) return v;
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}\n` + log.slice(-20).join('\n'));
        await new Promise((r) => setTimeout(r, 200));
      }
    },
    // Nothing thrown on the page, and the game's frames still advance.
    async healthy() {
      const errors = await page.evaluate(() => window.velmorPage.errors);
      assert.deepEqual(errors, [], 'page errors:\n' + log.slice(-20).join('\n'));
      assert.deepEqual(log.filter((l) => l.startsWith('page error')), []);
      const f0 = await game.call('velmor_web_frame_count');
      await new Promise((r) => setTimeout(r, 500));
      assert.ok((await game.call('velmor_web_frame_count')) > f0, 'frames advance');
    },
    async shot() {
      return decodePng(await page.screenshot({ type: 'png' }));
    },
  };
  await game.until('the first frame', () => page.evaluate(() => window.velmorPage?.firstFrameMs), 60);
  return game;
}

test('the page opens at the splash, full window at the device pixel ratio, and draws', async () => {
  const game = await open();
  const { page } = game;
  assert.equal(await game.scene(), 'SplashB');
  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight };
  });
  assert.deepEqual(size, { w: 1920, h: 1080, cw: 960, ch: 540 });
  const scene = await game.scene();
  assert.ok(scene.length > 0, 'a scene is active');
  await new Promise((r) => setTimeout(r, 1500));
  const img = await game.shot();
  const all = regionStats(img, 0, 0, img.width, img.height);
  assert.ok(all.distinctColors > 50, `a drawn frame, not a blank one (${all.distinctColors} colours)`);

  // The canvas follows the window.
  await page.setViewport({ ...VIEW, width: 800, height: 600 });
  await game.until('the canvas to follow the window', () => page.evaluate(() => {
    const c = document.getElementById('canvas');
    return c.width === 1600 && c.height === 1200;
  }), 10);
  await game.healthy();

  // The device's motion reaches the game's tilt: the browser's push against gravity turned into
  // gravity on the screen's axes, in g (a phone tipped to its right, lying almost flat). This
  // browser asks for motion access, which the page requests on the first tap.
  await page.touchscreen.tap(5, VIEW.height - 5);
  await new Promise((r) => setTimeout(r, 300));
  // Held in landscape (turned a quarter left), the device's y axis runs along the screen's x.
  assert.equal(await page.evaluate(() => screen.orientation.angle), 90);
  await page.evaluate(() => window.dispatchEvent(new DeviceMotionEvent('devicemotion',
    { accelerationIncludingGravity: { x: 0, y: 4.905, z: 8.5 } })));
  await new Promise((r) => setTimeout(r, 200));
  const [tx, ty, tz, fromDevice] = (await game.call('velmor_web_tilt')).split(',').map(Number);
  assert.equal(fromDevice, 1, 'the tilt comes from the device');
  assert.ok(Math.abs(tx - 0.5) < 0.01 && Math.abs(ty) < 0.01 && Math.abs(tz + 0.866) < 0.01, `tilt ${tx},${ty},${tz}`);

  // Hidden, the game stops and its saved settings are written out; shown again, it goes on.
  const hide = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const syncs = await page.evaluate(() => window.Module.velmorSyncCount);
  await hide(true);
  await new Promise((r) => setTimeout(r, 300));
  const f0 = await game.call('velmor_web_frame_count');
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await game.call('velmor_web_frame_count'), f0, 'no frames while hidden');
  await game.until('the settings written out', () => page.evaluate((n) => window.Module.velmorSyncCount > n, syncs), 10);
  await hide(false);
  await game.healthy();
  await page.close();
});

test('a seed gives the desktop build\'s random draws', async () => {
  const game = await open('?scene=Demo');
  let first = true;
  for (const [min, max, expected] of PINNED_DRAWS) {
    const got = await game.page.evaluate((min, max, reseed) =>
      window.Module.ccall('velmor_web_random_probe', 'string', ['number', 'number', 'number', 'number', 'number'],
        [20261225, reseed, min, max, 4]), min, max, first ? 1 : 0);
    first = false;
    assert.deepEqual(got.split(',').map(Number), expected, `draws in [${min}, ${max})`);
  }
  await game.page.close();
});

test('from the splash, a race started and played by taps reaches the results; the coins stay after a reload', async () => {
  const game = await open('?seed=5');
  const { page } = game;
  const s = VIEW.deviceScaleFactor;
  await game.until('the splash', async () => (await game.scene()) === 'SplashB', 10);
  // The privacy panel of a first run: accepted by a tap, and it is gone.
  await game.until('the privacy panel', async () => await game.rect('/PrivacyPolicy/Panel/Accept'), 10);
  const splash = await game.shot();
  const accept = await game.tap('/PrivacyPolicy/Panel/Accept');
  await game.until('the panel to close', async () => (await game.saved('PPAccept')) === 1, 10);
  await new Promise((r) => setTimeout(r, 300));
  const gone = differingFraction(splash, await game.shot(), accept.x * s, accept.y * s, accept.w * s, accept.h * s);
  assert.ok(gone > 0.3, `the accept button is no longer drawn (${(gone * 100).toFixed(1)}% changed)`);

  // The menus by taps: play, the first car, the race tab's settings (one opponent), the first map.
  await game.until('the menu', async () => (await game.scene()) === 'Menu', 20);
  await game.until('the play button', () => game.rect('/MenuCanvas/PlayBtn'), 10);
  await game.tap('/MenuCanvas/PlayBtn');
  await game.until('the vehicles', async () => (await game.scene()) === 'VehicleSelection', 20);
  await game.until('the vehicle play button', () => game.rect('/SelectionCanvas/PlayBtn'), 10);
  await game.tap('/SelectionCanvas/PlayBtn');
  await game.until('the maps', async () => (await game.scene()) === 'MapSelection', 20);
  await game.until('the opponents setting', () => game.rect('/MapCanvas/AICarsSettings/LeftBtn'), 10);
  for (let i = 0; i < 6 && (await game.text('/MapCanvas/AICarsSettings/Value')) !== '1'; ++i) {
    await game.tap('/MapCanvas/AICarsSettings/LeftBtn');
    await new Promise((r) => setTimeout(r, 150));
  }
  assert.equal(await game.text('/MapCanvas/AICarsSettings/Value'), '1');
  assert.equal(await game.text('/MapCanvas/LapsSettings/Value'), '1');
  await game.tap('/MapCanvas/RaceMaps/00');
  await game.until('the map statistics', async () => (await game.active('/MapCanvas/StatisticsPanel')) === 1, 10);
  await game.tap('/MapCanvas/StatisticsPanel/PlayBtn');
  await game.until('the race scene', async () => (await game.scene()) === 'TraditionalEnv', 30);
  // The buttons come once the countdown is over.
  await game.until('the race buttons', async () => (await game.active('/RaceUI/UiBtnsCanvas/PauseBtn')) === 1 &&
    (await game.rect('/RaceUI/UiBtnsCanvas/PauseBtn')), 60);
  const coinsBefore = await game.saved('TotalCoins');

  // Pause (from the menus it is the settings overlay's pause panel): it covers the race and the
  // clock stops.
  const pausePanel = '/MySettingsManager/Panel';
  const before = await game.shot();
  await game.tap('/RaceUI/UiBtnsCanvas/PauseBtn');
  await game.until('the pause panel', () => game.rect(pausePanel), 10);
  assert.equal(await game.text('/MySettingsManager/Panel/Title'), 'PAUSE');
  await new Promise((r) => setTimeout(r, 500));
  const paused = await game.shot();
  const panel = await game.rect(pausePanel);
  const changed = differingFraction(before, paused, panel.x * s, panel.y * s, panel.w * s, panel.h * s);
  assert.ok(changed > 0.3, `the pause panel shows over the race (${(changed * 100).toFixed(1)}% changed)`);
  const clock = await game.text('/RaceUI/HUDCanvas/Stopwatch');
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await game.text('/RaceUI/HUDCanvas/Stopwatch'), clock, 'the clock stands while paused');
  await game.tap('/MySettingsManager/Panel/PauseBtns/ResumeBtn');
  await game.until('the race to go on', async () => !(await game.rect(pausePanel)), 10);

  // Auto-race: the marker lights up on the button and the computer drives to the finish.
  const marker = '/RaceUI/UiBtnsCanvas/AutoRaceBtn/AutoRaceMarker';
  const wasAuto = await game.active(marker);
  if (wasAuto === 1) {
    await game.tap('/RaceUI/UiBtnsCanvas/AutoRaceBtn');
    await game.until('auto-race off', async () => (await game.active(marker)) === 0, 10);
  }
  await game.tap('/RaceUI/UiBtnsCanvas/AutoRaceBtn');
  await game.until('auto-race on', async () => (await game.active(marker)) === 1, 10);
  await game.healthy();
  await new Promise((r) => setTimeout(r, 300));
  const lit = await game.rect(marker);
  const img = await game.shot();
  const m = regionStats(img, lit.x * s, lit.y * s, lit.w * s, lit.h * s);
  assert.ok(m.mean[1] > 180 && m.mean[1] > m.mean[0] + 60, `the marker is green (${m.mean.map(Math.round)})`);

  await game.until('the results screen', async () => (await game.scene()) === 'Gameover', 400);
  await game.until('the results to show', async () => (await game.active('/GameoverCanvas/StatsPanel')) === 1, 20);
  await new Promise((r) => setTimeout(r, 1000));
  const results = await game.shot();
  const coinsText = await game.rect('/GameoverCanvas/StatsPanel/TotalCoinsText');
  const t = regionStats(results, coinsText.x * s, coinsText.y * s, coinsText.w * s, coinsText.h * s);
  assert.ok(t.distinctColors > 8, 'the coins line is drawn');
  const coins = await game.saved('TotalCoins');
  assert.ok(coins > coinsBefore, `coins earned (${coinsBefore} -> ${coins})`);
  // Written out to the browser's storage after the change.
  await game.until('the saved settings to reach storage', () => page.evaluate(() => window.Module.velmorSyncCount > 0), 10);
  await new Promise((r) => setTimeout(r, 500));

  await page.reload();
  await game.until('the first frame after the reload', () => page.evaluate(() => window.velmorPage?.firstFrameMs), 60);
  assert.equal(await game.scene(), 'SplashB');
  assert.equal(await game.saved('TotalCoins'), coins, 'the coins survive the reload');
  assert.equal(await game.saved('PPAccept'), 1, 'and the accepted privacy policy');
  await game.healthy();
  await page.close();
});
