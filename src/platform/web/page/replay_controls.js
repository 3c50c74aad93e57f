// The controls of a replay while it runs: how it stands, and buttons that
// press the keys the replay takes (pause, faster, take the game over),
// each beside its key.
import { say } from './bar.js';
import { push } from './keys.js';
import { focusScreen } from './screen.js';
import { showWords, tr } from './words.js';

const controls = document.createElement('div');
controls.id = 'replay';
controls.setAttribute('role', 'group');
controls.hidden = true;
const state = document.createElement('span');
state.id = 'replay-state';
state.setAttribute('role', 'status');
const control = (id, key, shortcut) => {
  const button = document.createElement('button');
  button.id = id;
  button.dataset.key = key;
  button.setAttribute('aria-keyshortcuts', shortcut);
  const keyName = document.createElement('kbd');
  return { button, keyName };
};
const pause = control('replay-pause', ' ', 'Space');
const faster = control('replay-faster', '+', '+');
const takeOver = control('replay-take-over', 'Escape', 'Escape');
controls.append(state, ...[pause, faster, takeOver].flatMap(({ button, keyName }) => [' ', button, ' ', keyName]));
document.getElementById('bar').before(controls);
controls.addEventListener('click', (e) => {
  const button = e.target.closest('button[data-key]');
  if (!button) return;
  push(button.dataset.key);
  focusScreen();
});

// A game that ended in the replay has no replay left to control.
let gameOver = false;
export const replayEnded = () => {
  gameOver = true;
  controls.hidden = true;
};

// As the game's replay tells it: 0 playing at speed (0: without waits),
// 1 paused, 2 over.
let shownState = { state: 0, speed: 1 };
const showState = () => {
  const { state: now, speed } = shownState;
  if (now === 1) state.textContent = tr('Toisto on tauolla.');
  else if (speed > 0) state.textContent = tr('Toistetaan nauhoitusta, nopeus {speed}.', { speed: Number(speed.toPrecision(3)) });
  else state.textContent = tr('Toistetaan nauhoitusta odottamatta.');
  pause.button.textContent = now === 1 ? tr('Jatka') : tr('Tauko');
  // TRANSLATORS: the Space key's name.
  pause.keyName.textContent = tr('välilyönti');
  faster.button.textContent = tr('Nopeammin');
  faster.button.disabled = speed <= 0 || speed >= 64;
  faster.keyName.textContent = '+';
  takeOver.button.textContent = tr('Ota peli');
  takeOver.keyName.textContent = 'Esc';
  // TRANSLATORS: the name of the replay's controls, for screen readers.
  controls.setAttribute('aria-label', tr('Toisto'));
};
showWords(showState);

export const replayState = (now, speed) => {
  if (now === 2) {
    if (!controls.hidden) say(tr('Toisto on ohi: peli on nyt sinun.'));
    controls.hidden = true;
    return;
  }
  if (gameOver) return;
  shownState = { state: now, speed };
  showState();
  controls.hidden = false;
};
