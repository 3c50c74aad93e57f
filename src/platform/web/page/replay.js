// Recordings: the one the game writes as it is played, and one to replay,
// from ?replay=URL or dropped on the page.
import { params } from './address.js';
import { say } from './bar.js';
import { download } from './saves.js';
import { tr } from './words.js';

export const RECORDING = '/tmp/valtakoura.rec';
export const REPLAY = '/tmp/replay.rec';
export const replaying = params.has('replay');

// The text of the recording to replay.
export const replaySource = async () => {
  const source = params.get('replay');
  if (source === 'dropped') return sessionStorage.getItem('valtakoura-dropped');
  const response = await fetch(source);
  if (!response.ok) throw new Error(`${source}: ${response.status} ${response.statusText}`);
  return response.text();
};

document.getElementById('recording-download').addEventListener('click', () =>
  download(replaying ? REPLAY : RECORDING, 'valtakoura.rec'));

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
  // A replay takes its arguments from the recording.
  params.delete('args');
  location.search = params.toString();
});
