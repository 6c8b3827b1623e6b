// The same autoplayed race in headless Chromium (fixed 1/60 s frames) and in the desktop build's
// headless runner: prints both results. Never fails a build.
//
//   node web/bench/race_compare.mjs [--race 0:1:3] [--seed 5] [--desktop build/app/velmor-offroad]
import { execFileSync } from 'node:child_process';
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
const race = opt('race', '0:1:3');
const seed = opt('seed', '5');
const desktop = opt('desktop', path.join(here, '..', '..', 'build', 'app', 'velmor-offroad'));
const pageDir = process.env.VELMOR_WEB_PAGE || path.join(here, '..', '..', 'build-web', 'page');

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmor-compare-'));
const native = execFileSync(desktop, ['--headless', '--autoplay', '--race', race, '--seed', seed, '--data-dir', dataDir],
  { encoding: 'utf8' }).trim().split('\n').filter((l) => l.startsWith('race '));
console.log('desktop: ' + native.join(' | '));

const server = await serve(pageDir);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmor-compare-profile-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.VELMOR_CHROMIUM || '/usr/bin/chromium',
  headless: true, args, userDataDir: profile });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 540 });
  await page.goto(`${server.url}/index.html?race=${race}&seed=${seed}&autoplay=1&fixed=1`);
  const scene = () => page.evaluate(() => window.Module?._velmor_web_scene ? window.Module.ccall('velmor_web_scene', 'string', [], []) : '');
  const started = Date.now();
  while ((await scene()) !== 'Gameover') {
    if (Date.now() - started > 15 * 60 * 1000) throw new Error('the race did not finish');
    await new Promise((r) => setTimeout(r, 500));
  }
  await new Promise((r) => setTimeout(r, 1000));
  const result = await page.evaluate(() => [window.Module.ccall('velmor_web_race_result', 'string', [], []),
    window.Module.ccall('velmor_web_saved_int', 'number', ['string'], ['TotalCoins']),
    window.Module._velmor_web_frame_count()]);
  console.log(`browser: ${result[0]} coins=+${result[1]} (frames ${result[2]})`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(dataDir, { recursive: true, force: true });
}
