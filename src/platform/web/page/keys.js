// The keys: the keyboard's, and whatever else presses them (the on-screen
// keys), wait here until the game takes them; a waiting game is woken.
import { canvas, toggleFullScreen } from './screen.js';

export const queue = [];
let wake = null;
let held = null; // keys wait for this promise
let over = false;
let taken = 0;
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

// Once the game has ended nobody takes keys: they are dropped, until a
// new game opens them again.
export const closeKeys = () => {
  over = true;
  queue.length = 0;
};
export const openKeys = () => {
  over = false;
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

export const take = () => {
  if (held) return null;
  const key = queue.shift() || null;
  if (key) taken++;
  return key;
};

// How many keys the game has taken: what it said it waits for holds
// only until it takes the next.
export const takenCount = () => taken;

// The keys the game reads (web_input.cpp names the same). Tab, the
// function keys and every key with Ctrl, Alt or Meta (F5, F12, Alt+Left,
// Ctrl+...) are left to the browser; a character typed with AltGr is a
// character.
const NAMED = new Set([
  'Enter', 'Escape', 'Esc', 'Backspace', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
  'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete',
]);
export const gamesKey = (e) => {
  const altGraph = e.getModifierState?.('AltGraph');
  if (e.metaKey || (!altGraph && (e.ctrlKey || e.altKey))) return false;
  return NAMED.has(e.key) || [...e.key].length === 1;
};

// A keydown, from wherever it came, as the game's key.
const fullScreenKey = (e) => e.key === 'F11' || (e.key === 'Enter' && e.altKey);
export const keyDown = (e) => {
  if (fullScreenKey(e)) {
    e.preventDefault();
    if (!e.repeat) toggleFullScreen();
    return;
  }
  if (e.isComposing || !gamesKey(e)) return;
  // Arrows would scroll the page, Backspace go back, Space scroll.
  e.preventDefault();
  push(e.key);
};
canvas.addEventListener('keydown', keyDown);
// A key with nothing focused (after a click beside the screen) is the
// game's too, and gives the screen its focus back.
document.addEventListener('keydown', (e) => {
  if (document.activeElement !== document.body && document.activeElement !== null) return;
  if (!gamesKey(e) && !fullScreenKey(e)) return;
  canvas.focus();
  keyDown(e);
});
