// The screen: the game's 640 x 400 image on the canvas, enlarged by the
// largest whole number of device pixels that fits, and full screen with
// its keys on request.

export const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
// What full screen takes: the screen, its keys and the bar.
const play = document.getElementById('play');
// Desynchronised: an update of the canvas need not wait for a frame of
// the whole page, which halves what a blink costs.
const context = canvas.getContext('2d', { alpha: false, desynchronized: true });

// Device pixels for each of the image's, on a stage of w x h CSS pixels at
// ratio device pixels to a CSS pixel: the largest whole number that fits,
// so that every pixel of the image is as many device pixels as the next.
// A stage smaller than the image shrinks it to fit; one held upright (a
// phone) gets the largest size that fits, as a whole number leaves half
// its width empty there, unless a whole number comes close.
export const scaleFor = (w, h, ratio, upright) => {
  const most = Math.min((w * ratio) / 640, (h * ratio) / 400);
  const whole = Math.floor(most);
  if (whole < 1 || (upright && whole < 0.9 * most)) return most;
  return whole;
};

const upright = matchMedia('(orientation: portrait)');
const RING = 3; // CSS pixels

// The canvas, centred on black, starts on a device pixel: half a device
// pixel off, the browser would make some of the image's pixels wider than
// others.
export const fit = () => {
  const ratio = window.devicePixelRatio || 1;
  const w = stage.clientWidth;
  const h = stage.clientHeight;
  let k = scaleFor(w, h, ratio, upright.matches);
  // Up to the edges, the screen's focus ring would be cut off.
  if (!Number.isInteger(k)) k = Math.min(((w - 2 * RING) * ratio) / 640, ((h - 2 * RING) * ratio) / 400);
  const width = 640 * k;
  const height = 400 * k;
  canvas.style.width = `${width / ratio}px`;
  canvas.style.height = `${height / ratio}px`;
  // Held upright the keys below have the room to spare.
  let top = Math.floor((h * ratio - height) / 2);
  if (upright.matches) top = Math.min(top, Math.round(RING * ratio));
  canvas.style.left = `${Math.floor((w * ratio - width) / 2) / ratio}px`;
  canvas.style.top = `${top / ratio}px`;
};
new ResizeObserver(fit).observe(stage);
upright.addEventListener('change', fit);
// A page zoomed, or moved to a screen of another density, has another
// ratio: a media query for the present one says when it changes.
const watchRatio = () => {
  matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
    fit();
    watchRatio();
  }, { once: true });
};
watchRatio();

// The keys go to the game again.
export const focusScreen = () => canvas.focus();

export const toggleFullScreen = () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else play.requestFullscreen?.({ navigationUI: 'hide' }).catch(() => {});
  focusScreen();
};
document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
canvas.addEventListener('pointerdown', focusScreen);

// Pixels [left, right) of lines [first, end) of the 640 x 400 image, red,
// green, blue and alpha, read in place from the game's memory: only that
// rectangle of the canvas is drawn (a cursor's turn is a few pixels).
export const showRows = (memory, at, first, end, left = 0, right = 640) => {
  const rows = new Uint8ClampedArray(memory.buffer, at + first * 2560, (end - first) * 2560);
  context.putImageData(new ImageData(rows, 640, end - first), 0, first, left, 0, right - left, end - first);
};

// The text cell (row 1..25, column 1..80) under a point of the page, or
// null off the screen.
export const cellAt = (x, y) => {
  const box = canvas.getBoundingClientRect();
  const column = Math.floor(((x - box.left) / box.width) * 80) + 1;
  const row = Math.floor(((y - box.top) / box.height) * 25) + 1;
  if (row < 1 || row > 25 || column < 1 || column > 80) return null;
  return { row, column };
};
