// The keys: the keyboard's, and whatever else presses them (the on-screen
// keys), wait here until the game takes them; a waiting game is woken.
import { canvas, toggleFullScreen } from './screen.js';

export const queue = [];
let wake = null;
const pressListeners = [];

export const push = (key, ctrl = false, alt = false) => {
  queue.push({ key, flags: (ctrl ? 1 : 0) | (alt ? 2 : 0) });
  for (const pressed of pressListeners) pressed();
  if (wake) wake();
};

// Calls pressed on every key, before the game sees it.
export const onPress = (pressed) => pressListeners.push(pressed);

// Resolves on the next key, or after ms (< 0: only on a key).
export const wait = (ms) => new Promise((resolve) => {
  let timer = 0;
  const done = () => {
    clearTimeout(timer);
    wake = null;
    resolve();
  };
  if (queue.length) return done();
  wake = done;
  if (ms >= 0) timer = setTimeout(done, ms);
});

export const take = () => queue.shift() || null;

const onKey = (e) => {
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
canvas.addEventListener('keydown', onKey);
// A key with nothing focused (after a click beside the screen) is the
// game's too, and gives the screen its focus back.
document.addEventListener('keydown', (e) => {
  if (document.activeElement !== document.body && document.activeElement !== null) return;
  canvas.focus();
  onKey(e);
});
