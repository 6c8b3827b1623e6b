// Starts the game in the page: the navigation module first, then the game's wasm with the options
// the address may carry, full screen, paused while hidden, sound and tilt unlocked by a first touch.
import Recast from './nav/recast-navigation.wasm.js';

const canvas = document.getElementById('canvas');
const status = document.getElementById('status');
const started = performance.now();

// Only these options may come from the address, each checked against what it may hold.
function argumentsFromAddress() {
  const q = new URLSearchParams(location.search);
  const args = ['--data-dir', '/velmor'];
  const race = q.get('race');
  if (race && /^[0-9]{1,2}(:[0-9]{1,3}){0,3}$/.test(race)) args.push('--race', race);
  const scene = q.get('scene');
  if (scene && /^[A-Za-z0-9_]{1,64}$/.test(scene)) args.push('--scene', scene);
  const seed = q.get('seed');
  if (seed && /^[0-9]{1,15}$/.test(seed)) args.push('--seed', seed);
  if (q.get('autoplay') === '1') args.push('--autoplay');
  const menu = q.get('menu');
  if (menu === 'a' || menu === 'b') args.push('--menu-set', menu);
  return args;
}

// The device's tilt in g on the screen's axes (x right, y up), as the game's input reads it:
// the browser reports the push against gravity, the game wants gravity itself.
function screenTilt(a) {
  const angle = (screen.orientation && screen.orientation.angle) || window.orientation || 0;
  let x = -a.x / 9.81, y = -a.y / 9.81;
  const z = -a.z / 9.81;
  switch ((angle + 360) % 360) {
    case 90: [x, y] = [-y, x]; break;
    case 180: [x, y] = [-x, -y]; break;
    case 270: [x, y] = [y, -x]; break;
  }
  return [x, y, z];
}

function onMotion(e) {
  const a = e.accelerationIncludingGravity;
  if (!a || a.x === null || !window.Module._velmor_web_set_tilt) return;
  const [x, y, z] = screenTilt(a);
  window.Module._velmor_web_set_tilt(x, y, z);
}

let unlocked = false;
function unlock() {
  if (unlocked) return;
  unlocked = true;
  const sdl = window.Module && window.Module.SDL2;
  if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
  // Some browsers only hand out motion after the player allows it, asked from a tap.
  if (typeof DeviceMotionEvent !== 'undefined' && typeof DeviceMotionEvent.requestPermission === 'function') {
    DeviceMotionEvent.requestPermission()
      .then((answer) => { if (answer === 'granted') window.addEventListener('devicemotion', onMotion); })
      .catch(() => {});
  }
}
for (const type of ['touchend', 'pointerup', 'keydown']) window.addEventListener(type, unlock, { capture: true });
if (typeof DeviceMotionEvent !== 'undefined' && typeof DeviceMotionEvent.requestPermission !== 'function')
  window.addEventListener('devicemotion', onMotion);

function setHidden(hidden) {
  const M = window.Module;
  if (!M || !M._velmor_web_set_hidden) return;
  M._velmor_web_set_hidden(hidden ? 1 : 0);
  const sdl = M.SDL2;
  if (sdl && sdl.audioContext) {
    if (hidden) sdl.audioContext.suspend();
    else if (unlocked) sdl.audioContext.resume();
  }
  if (hidden && M.pauseMainLoop) M.pauseMainLoop();
  if (!hidden && M.resumeMainLoop) M.resumeMainLoop();
}
document.addEventListener('visibilitychange', () => setHidden(document.visibilityState === 'hidden'));
window.addEventListener('pagehide', () => setHidden(true));

window.velmorPage = { firstFrameMs: null, stopped: null, errors: [] };
// An error thrown out of a frame stops the game's loop: keep it where the page (and its test) see it.
window.addEventListener('error', (e) => {
  window.velmorPage.errors.push(String(e.message || e));
  status.textContent = 'The game stopped: ' + (e.message || e);
  status.style.display = 'block';
});

async function start() {
  let recast = null;
  try {
    recast = await Recast();
  } catch (e) {
    console.warn('navigation module did not load: ' + e);
  }
  window.Module = {
    canvas,
    arguments: argumentsFromAddress(),
    velmorRecast: recast,
    // Fixed 1/60 s frames, as the desktop's headless runs: for comparing a race between the two.
    velmorFixedStep: new URLSearchParams(location.search).get('fixed') === '1',
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    velmorFirstFrame() {
      window.velmorPage.firstFrameMs = performance.now() - started;
      status.style.display = 'none';
    },
    velmorStopped(code) { window.velmorPage.stopped = code; },
    onAbort(what) {
      window.velmorPage.errors.push(String(what));
      status.textContent = 'The game stopped: ' + what;
      status.style.display = 'block';
    },
  };
  const script = document.createElement('script');
  script.src = 'velmor.js';
  script.onerror = () => { status.textContent = 'The game could not be loaded.'; };
  document.body.appendChild(script);
}
start();
