// Recordings: the one the game writes as it is played, and one to replay,
// from ?replay=URL, from a link's #replay=DATA or dropped on the page;
// the controls of a replay while it runs, and the game shared as a link.
import { fragment, params } from './address.js';
import { say } from './bar.js';
import { push } from './keys.js';
import { LARGEST_LINK, linkData, recordingOf } from './link.js';
import { download } from './saves.js';
import { focusScreen } from './screen.js';
import { showWords, tr } from './words.js';

export const RECORDING = '/tmp/valtakoura.rec';
export const REPLAY = '/tmp/replay.rec';
export const replaying = fragment.has('replay') || params.has('replay');

// What a server answered, in the player's words: its reason phrase is
// English whatever the page's language.
const answered = (response) => {
  const reasons = {
    // TRANSLATORS: a web server's answer to a recording's address.
    403: tr('pääsy kielletty'),
    // TRANSLATORS: a web server's answer to a recording's address.
    404: tr('tiedostoa ei ole'),
  };
  return reasons[response.status] ? `${response.status} (${reasons[response.status]})` : String(response.status);
};

// The bytes or the text of the recording to replay.
export const replaySource = async () => {
  if (fragment.has('replay')) return recordingOf(fragment.get('replay'));
  const source = params.get('replay');
  if (source === 'dropped') return sessionStorage.getItem('valtakoura-dropped');
  const response = await fetch(source);
  if (!response.ok) {
    throw new Error(tr('Nauhoitusta {source} ei saatu: palvelin vastasi {status}.',
      { source, status: answered(response) }));
  }
  return response.text();
};

// Another link's game pasted into the address replays at once.
window.addEventListener('hashchange', () => {
  if (new URLSearchParams(location.hash.slice(1)).has('replay')) location.reload();
});

// The recording of the game on show: the one replayed while it runs.
const recordingOnShow = () => (replaying ? REPLAY : RECORDING);

document.getElementById('recording-download').addEventListener('click', () =>
  download(recordingOnShow(), 'valtakoura.rec'));

// A recording dropped on the page replays at once, as ?replay= does.
document.addEventListener('dragover', (e) => e.preventDefault());
document.addEventListener('drop', async (e) => {
  e.preventDefault();
  const file = e.dataTransfer.files[0];
  if (!file) return;
  try {
    sessionStorage.setItem('valtakoura-dropped', await file.text());
  } catch {
    say(tr('Nauhoitus on liian suuri toistettavaksi.'));
    return;
  }
  params.set('replay', 'dropped');
  // A replay takes its arguments from the recording; a link's game gives
  // way to the one dropped.
  params.delete('args');
  location.assign(`?${params}`);
});

// The controls of a replay, each beside the key that does the same.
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

// The game so far as a link: shown to be copied, and put on the
// clipboard where the browser lets the page.
const share = document.createElement('button');
share.id = 'share';
document.getElementById('recording-download').after(' ', share);
const shared = document.createElement('p');
shared.id = 'shared';
shared.hidden = true;
const sharedLink = document.createElement('input');
sharedLink.id = 'shared-link';
sharedLink.readOnly = true;
shared.append(sharedLink);
document.getElementById('status').before(shared);
showWords(() => {
  share.textContent = tr('Jaa peli linkkinä');
  // TRANSLATORS: the field that holds the link to a shared game.
  sharedLink.setAttribute('aria-label', tr('Linkki peliin'));
});

let game = null;
export const shareFrom = (running) => { game = running; };

const shareLink = async () => {
  const path = recordingOnShow();
  if (!game || !game.FS.analyzePath(path).exists) {
    say(tr('Jaettavaa peliä ei vielä ole.'));
    return;
  }
  const data = await linkData(game.FS.readFile(path));
  if (data.length > LARGEST_LINK) {
    say(tr('Peli on liian pitkä linkiksi: lataa sen nauhoitus.'));
    return;
  }
  const link = new URL(location.pathname, location.href);
  link.hash = `replay=${data}`;
  sharedLink.value = link.href;
  shared.hidden = false;
  sharedLink.focus();
  sharedLink.select();
  const kilobytes = (link.href.length / 1024).toFixed(1);
  try {
    await navigator.clipboard.writeText(link.href);
    say(tr('Linkki peliin ({size} kt) on leikepöydällä.', { size: kilobytes }));
  } catch {
    say(tr('Linkki peliin ({size} kt) on alla: kopioi se.', { size: kilobytes }));
  }
};
share.addEventListener('click', () => {
  shareLink().catch((err) => say(String(err.message || err)));
});
