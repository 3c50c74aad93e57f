// Recordings: the one the game writes as it is played, and one to replay,
// from ?replay=URL, from a link's #replay=DATA or dropped on the page.
import { fragment, params } from './address.js';
import { say } from './bar.js';
import { leave, mayLeave } from './leaving.js';
import { LinkProblem, recordingOf } from './link.js';
import { download } from './saves.js';
import { readAtMost } from './stream.js';
import { tr } from './words.js';

export const RECORDING = '/tmp/valtakoura.rec';
export const REPLAY = '/tmp/replay.rec';
export const replaying = fragment.has('replay') || params.has('replay');
// As long as the desktop game reads a recording: a week of play takes a
// few kilobytes.
const LARGEST = 64 * 1024 * 1024;
// A recording is small: one that has not arrived by then is stuck.
const ARRIVAL_LIMIT_MS = 8000;

// Why the recording is not replayed, in the player's words.
export class ReplayProblem extends Error {}

const tooLarge = (source) => new ReplayProblem(tr('Nauhoitus {source} on yli 64 MiB, suurempi kuin yksikään nauhoitus: sitä ei toisteta.', { source }));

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

// The recording at an address, given up past the size or the time limit.
const fetched = async (source) => {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), ARRIVAL_LIMIT_MS);
  try {
    const response = await fetch(source, { signal: controller.signal });
    if (!response.ok) {
      throw new ReplayProblem(tr('Nauhoitusta {source} ei saatu: palvelin vastasi {status}.',
        { source, status: answered(response) }));
    }
    if (Number(response.headers.get('Content-Length')) > LARGEST) throw tooLarge(source);
    const bytes = await readAtMost(response.body, LARGEST);
    if (!bytes) throw tooLarge(source);
    return bytes;
  } catch (err) {
    if (err instanceof ReplayProblem) throw err;
    if (controller.signal.aborted) {
      throw new ReplayProblem(tr('Nauhoitus {source} ei tullut perille {seconds} sekunnissa: sitä ei toisteta.',
        { source, seconds: ARRIVAL_LIMIT_MS / 1000 }));
    }
    throw new ReplayProblem(tr('Nauhoitusta {source} ei saatu: verkko ei vastannut.', { source }));
  } finally {
    controller.abort();
    clearTimeout(timer);
  }
};

// The bytes of the recording to replay; a ReplayProblem when there are none.
export const replaySource = async () => {
  if (fragment.has('replay')) {
    try {
      return await recordingOf(fragment.get('replay'));
    } catch (err) {
      throw err instanceof LinkProblem ? new ReplayProblem(err.message) : err;
    }
  }
  const source = params.get('replay');
  if (source === 'dropped') {
    const text = sessionStorage.getItem('valtakoura-dropped');
    if (text === null) throw new ReplayProblem(tr('Pudotettu nauhoitus on jo poissa: pudota se uudelleen.'));
    return new TextEncoder().encode(text);
  }
  return fetched(source);
};

// The recording of the game on show: the one replayed while it runs, the
// player's own once the game is played again.
let onShow = replaying ? REPLAY : RECORDING;
export const recordingOnShow = () => onShow;
export const showRecording = (path) => { onShow = path; };

document.getElementById('recording-download').addEventListener('click', () =>
  download(recordingOnShow(), 'valtakoura.rec'));

// Another recording replaces the game, which the player may not want lost.
const REPLACE = () => tr('Peli on tallentamatta, ja se menetetään, jos nauhoitus toistetaan. Toistetaanko silti?');

// A recording dropped on the page replays at once, as ?replay= does.
document.addEventListener('dragover', (e) => e.preventDefault());
document.addEventListener('drop', async (e) => {
  e.preventDefault();
  const file = e.dataTransfer.files[0];
  if (!file) return;
  if (file.size > LARGEST) {
    say(tooLarge(file.name).message);
    return;
  }
  if (!mayLeave(REPLACE())) return;
  try {
    sessionStorage.setItem('valtakoura-dropped', await file.text());
  } catch {
    say(tr('Nauhoitus on liian suuri toistettavaksi.'));
    return;
  }
  params.set('replay', 'dropped');
  // A link's game gives way to the one dropped.
  leave(() => location.assign(`?${params}`));
});

// Another link's game pasted into the address replays at once.
window.addEventListener('hashchange', () => {
  if (!new URLSearchParams(location.hash.slice(1)).has('replay') || !mayLeave(REPLACE())) return;
  leave(() => location.reload());
});
