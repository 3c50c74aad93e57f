// Recordings: the one the game writes as it is played, and one to replay,
// from ?replay=URL or dropped on the page.
import { params } from './address.js';
import { say } from './bar.js';
import { leave, mayLeave } from './leaving.js';
import { download } from './saves.js';
import { tr } from './words.js';

export const RECORDING = '/tmp/valtakoura.rec';
export const REPLAY = '/tmp/replay.rec';
export const replaying = params.has('replay');
// As long as the desktop game reads a recording: a week of play takes a
// few kilobytes.
const LARGEST = 64 * 1024 * 1024;
// A recording is small: one that has not arrived by then is stuck.
const ARRIVAL_LIMIT_MS = 8000;

// Why the recording is not replayed, in the player's words.
export class ReplayProblem extends Error {}

const tooLarge = (source) => new ReplayProblem(tr('Nauhoitus {source} on yli 64 MiB, suurempi kuin yksikään nauhoitus: sitä ei toisteta.', { source }));

// Reads the response, and gives it up past the size limit.
const readWhole = async (response, source, controller) => {
  if (Number(response.headers.get('Content-Length')) > LARGEST) throw tooLarge(source);
  const reader = response.body.getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > LARGEST) {
      controller.abort();
      throw tooLarge(source);
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes;
};

// The bytes of the recording to replay; a ReplayProblem when there are none.
export const replaySource = async () => {
  const source = params.get('replay');
  if (source === 'dropped') {
    const text = sessionStorage.getItem('valtakoura-dropped');
    if (text === null) throw new ReplayProblem(tr('Pudotettu nauhoitus on jo poissa: pudota se uudelleen.'));
    return new TextEncoder().encode(text);
  }
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), ARRIVAL_LIMIT_MS);
  try {
    const response = await fetch(source, { signal: controller.signal });
    if (!response.ok) {
      throw new ReplayProblem(tr('Nauhoitusta {source} ei saatu: palvelin vastasi {status}.',
        { source, status: `${response.status} ${response.statusText}`.trim() }));
    }
    return await readWhole(response, source, controller);
  } catch (err) {
    if (err instanceof ReplayProblem) throw err;
    if (controller.signal.aborted) {
      throw new ReplayProblem(tr('Nauhoitus {source} ei tullut perille {seconds} sekunnissa: sitä ei toisteta.',
        { source, seconds: ARRIVAL_LIMIT_MS / 1000 }));
    }
    throw new ReplayProblem(tr('Nauhoitusta {source} ei saatu: verkko ei vastannut.', { source }));
  } finally {
    clearTimeout(timer);
  }
};

document.getElementById('recording-download').addEventListener('click', () =>
  download(replaying ? REPLAY : RECORDING, 'valtakoura.rec'));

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
  if (!mayLeave(tr('Peli on tallentamatta, ja se menetetään, jos nauhoitus toistetaan. Toistetaanko silti?'))) return;
  try {
    sessionStorage.setItem('valtakoura-dropped', await file.text());
  } catch {
    say(tr('Nauhoitus on liian suuri toistettavaksi.'));
    return;
  }
  params.set('replay', 'dropped');
  leave(() => { location.search = params.toString(); });
});
