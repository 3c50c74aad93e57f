// The keys: the keyboard's, and whatever else presses them (the on-screen
// keys), wait here until the game takes them; a waiting game is woken.
import { canvas, toggleFullScreen } from './screen.js';

export const queue = [];
let wake = null;
let held = null; // keys wait for this promise
let over = false;
const pressListeners = [];

export const push = (key, ctrl = false, alt = false) => {
  if (over) return;
  queue.push({ key, flags: (ctrl ? 1 : 0) | (alt ? 2 : 0) });
  for (const pressed of pressListeners) pressed();
  if (wake && !held) wake();
};

// Calls pressed on every key, before the game sees it.
export const onPress = (pressed) => pressListeners.push(pressed);

// Keys reach the game only once the promise has settled (the save read
// afresh before the game may load it).
export const holdKeys = (promise) => {
  const hold = promise.catch(() => {}).finally(() => {
    if (held !== hold) return;
    held = null;
    if (wake && queue.length) wake();
  });
  held = hold;
};

// Once the game has ended nobody takes keys: they are dropped.
export const closeKeys = () => {
  over = true;
  queue.length = 0;
};

// Resolves on the next key, or after ms (< 0: only on a key).
export const wait = (ms) => new Promise((resolve) => {
  let timer = 0;
  const done = () => {
    clearTimeout(timer);
    wake = null;
    resolve();
  };
  if (queue.length && !held) return done();
  wake = done;
  if (ms >= 0) timer = setTimeout(done, ms);
});

export const take = () => (held ? null : queue.shift() || null);

// A keydown, from wherever it came, as the game's key.
export const keyDown = (e) => {
  if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
    e.preventDefault();
    if (!e.repeat) toggleFullScreen();
    return;
  }
  if (e.isComposing || e.metaKey) return;
  // Arrows would scroll the page, Backspace go back, Tab leave the canvas.
  if (!e.ctrlKey || e.key.length > 1) e.preventDefault();
  push(e.key, e.ctrlKey, e.altKey);
};
canvas.addEventListener('keydown', keyDown);
// A key with nothing focused (after a click beside the screen) is the
// game's too, and gives the screen its focus back.
document.addEventListener('keydown', (e) => {
  if (document.activeElement !== document.body && document.activeElement !== null) return;
  canvas.focus();
  keyDown(e);
});
