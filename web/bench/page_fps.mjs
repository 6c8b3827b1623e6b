// Frames per second of a race in Chromium, and the time from opening the page to its first
// frame. Prints figures; never fails a build.
//
//   node web/bench/page_fps.mjs [--gl swiftshader|gl] [--seconds 20] [--size 960x540]
// --gl gl draws through the machine's OpenGL (run under a display, e.g. xvfb-run), swiftshader
// (the default) through Chromium's own software renderer, headless.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from '../test/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const opt = (name, def) => {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? process.argv[i + 1] : def;
};
const gl = opt('gl', 'swiftshader');
const seconds = Number(opt('seconds', '20'));
const [width, height] = opt('size', '960x540').split('x').map(Number);
const pageDir = process.env.VELMOR_WEB_PAGE || path.join(here, '..', '..', 'build-web', 'page');

const server = await serve(pageDir);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmor-web-bench-'));
const args = ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-quic', `--user-data-dir=${profile}`];
if (gl === 'gl') args.push('--use-gl=angle', '--use-angle=gl', '--ignore-gpu-blocklist');
else args.push('--headless', '--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader');
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.VELMOR_CHROMIUM || '/usr/bin/chromium',
  headless: gl !== 'gl', args, userDataDir: profile });
try {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  await page.goto(`${server.url}/index.html?race=0:1:3&seed=5&autoplay=1`);
  let first = null;
  while (!(first = await page.evaluate(() => window.velmorPage?.firstFrameMs))) await new Promise((r) => setTimeout(r, 50));
  const renderer = await page.evaluate(() => {
    const c = document.createElement('canvas').getContext('webgl2');
    const info = c && c.getExtension('WEBGL_debug_renderer_info');
    return info ? c.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
  });
  // Past the loading cover and the countdown, then count frames while the cars drive.
  await new Promise((r) => setTimeout(r, 9000));
  const frames = () => page.evaluate(() => window.Module._velmor_web_frame_count());
  const f0 = await frames();
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const fps = ((await frames()) - f0) / ((Date.now() - t0) / 1000);
  console.log(`renderer: ${renderer} (page ${await page.evaluate(() => document.visibilityState)})`);
  console.log(`page load to first frame: ${first.toFixed(0)} ms`);
  console.log(`race at ${width}x${height}: ${fps.toFixed(1)} frames per second over ${seconds} s`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
