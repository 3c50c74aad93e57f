// The screen: the game's 640 x 400 image on the canvas, enlarged by the
// largest whole number that fits, and full screen on request.

export const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
// Desynchronised: an update of the canvas need not wait for a frame of
// the whole page, which halves what a blink costs.
const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
const shownListeners = [];

// The largest whole multiple of the screen that fits, centred on black;
// a screen smaller than the image shrinks to fit.
export const fit = () => {
  const w = stage.clientWidth;
  const h = stage.clientHeight;
  let k = Math.floor(Math.min(w / 640, h / 400));
  if (k < 1) k = Math.min(w / 640, h / 400);
  canvas.style.width = `${Math.floor(640 * k)}px`;
  canvas.style.height = `${Math.floor(400 * k)}px`;
};
new ResizeObserver(fit).observe(stage);

// The keys go to the game again.
export const focusScreen = () => canvas.focus();

export const toggleFullScreen = () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen?.().catch(() => {});
  focusScreen();
};
document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
canvas.addEventListener('pointerdown', focusScreen);

// Pixel lines [first, end) of the 640 x 400 image, red, green, blue and
// alpha, read in place from the game's memory.
export const showRows = (memory, at, first, end) => {
  const rows = new Uint8ClampedArray(memory.buffer, at + first * 2560, (end - first) * 2560);
  context.putImageData(new ImageData(rows, 640, end - first), 0, first);
  for (const shown of shownListeners) shown();
};

// Calls shown after each update of the canvas.
export const onShown = (shown) => shownListeners.push(shown);
