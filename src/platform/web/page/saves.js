// The save: save1.tlk in the game's /save folder, which lives in the
// page's memory and is kept in IndexedDB (storage.js). Every tab of the
// game shares the stored save: a tab reads it afresh when it comes to the
// front, when another tab has stored one, and before a download, so
// that LATAA PELI and the download always find the latest one.
import { say, sayAlso } from './bar.js';
import { holdKeys } from './keys.js';
import { focusScreen } from './screen.js';
import {
  StorageProblem, openStorage, readFiles, writeFiles,
} from './storage.js';
import { tr } from './words.js';

export const SAVE_DIR = '/save';
const SAVE = `${SAVE_DIR}/save1.tlk`;
// As large as the game ever reads a save.
const LARGEST_SAVE = 64 * 1024;

let game = null;
let usable = false; // the storage opened at the start
let stored = 0;
let storing = 0; // stores begun, so that a read begun before one is not put over it
let refusalSaid = false;
let persistenceAsked = false;
let listening = false;
const tabs = typeof BroadcastChannel === 'function' ? new BroadcastChannel('valtakoura-save') : null;

// Saves put into IndexedDB, for the tests.
export const storedCount = () => stored;

// In plain words, for the status line.
const storageSentence = (problem) => {
  switch (problem.kind) {
    case 'absent': return tr('Tämä selain ei säilytä tallennusta (ei IndexedDB:tä).');
    case 'silent': return tr('Selaimen tallennustila ei vastaa: peli alkaa ilman tallennusta eikä tallenna.');
    default: return tr('Selain ei avannut tallennustilaansa: peli alkaa ilman tallennusta eikä tallenna.');
  }
};

// The same, short, where the game says why a save failed.
const problemName = (problem) => {
  switch (problem.kind) {
    case 'absent': return tr('ei IndexedDB:tä');
    case 'silent': return tr('tallennustila ei vastaa');
    default: return problem.cause?.name || String(problem.cause);
  }
};

const filesHere = () => {
  const files = new Map();
  for (const name of game.FS.readdir(SAVE_DIR)) {
    const path = `${SAVE_DIR}/${name}`;
    const stat = game.FS.stat(path);
    // The game keeps only files there.
    if (game.FS.isFile(stat.mode)) files.set(path, { timestamp: stat.mtime, mode: stat.mode, contents: game.FS.readFile(path) });
  }
  return files;
};

// The stored files become the folder's, as IDBFS would put them there.
const putHere = (files) => {
  for (const name of game.FS.readdir(SAVE_DIR)) {
    const path = `${SAVE_DIR}/${name}`;
    if (!files.has(path) && game.FS.isFile(game.FS.stat(path).mode)) game.FS.unlink(path);
  }
  for (const [path, record] of files) {
    if (!record.contents || !path.startsWith(`${SAVE_DIR}/`) || path.indexOf('/', SAVE_DIR.length + 1) >= 0) continue;
    game.FS.writeFile(path, record.contents, { canOwn: true });
    game.FS.chmod(path, record.mode);
    const time = new Date(record.timestamp).getTime();
    game.FS.utime(path, time, time);
  }
};

// Reads the stored save into the folder. Keys wait meanwhile, so that
// the game reads the save only once it is the stored one.
const readAfresh = () => {
  if (!usable) return Promise.resolve();
  const begun = storing;
  const read = readFiles().then((files) => {
    if (storing === begun) putHere(files);
  }).catch((err) => console.error(`the stored save was not read again: ${err.message || err}`));
  holdKeys(read);
  return read;
};

// The folder as it is now, into IndexedDB in one transaction: the stored
// save is the old one or the new one, whole. Resolves when the browser
// has it, to null, or to why it has not: { reason, quota }.
export const storeSave = async () => {
  storing++;
  let err = null;
  try {
    await writeFiles(filesHere());
  } catch (e) {
    err = e;
  }
  if (!err) {
    stored++;
    tabs?.postMessage('stored');
    // A refusal said before is over.
    if (refusalSaid) say('');
    refusalSaid = false;
    // Kept from the browser's clearing of storage it thinks little used.
    if (!persistenceAsked) {
      persistenceAsked = true;
      navigator.storage?.persist?.().catch(() => {});
    }
    return null;
  }
  refusalSaid = true;
  const name = err instanceof StorageProblem ? problemName(err) : (err.name || String(err));
  say(tr('Selain ei suostunut säilyttämään tallennusta ({name}).', { name }));
  return {
    // TRANSLATORS: shown on the game's screen, in its character set.
    reason: tr('Selain ei suostunut säilyttämään sitä ({name})', { name }),
    quota: name === 'QuotaExceededError',
  };
};

// The stored files, asked for as the page starts (main.js) so that they
// come while the game itself loads.
let early = null;
export const readSavesEarly = () => {
  early = openStorage().then(readFiles);
  early.catch(() => { /* told when the saves are mounted */ });
};

// Reads the stored save into the game's /save before the game starts.
// Where the storage cannot be used the folder is closed, and the game
// says that it cannot save, as on a full disk.
export const mountSaves = async (running) => {
  game = running;
  game.FS.mkdir(SAVE_DIR);
  try {
    const files = early ?? openStorage().then(readFiles);
    early = null;
    putHere(await files);
    usable = true;
  } catch (err) {
    game.FS.chmod(SAVE_DIR, 0o555);
    sayAlso(storageSentence(err instanceof StorageProblem ? err : new StorageProblem('refused', err)));
    return;
  }
  if (listening) return;
  // Once: a game played again mounts its new folder here too.
  listening = true;
  tabs?.addEventListener('message', readAfresh);
  window.addEventListener('focus', readAfresh);
  window.addEventListener('pageshow', readAfresh);
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'visible') readAfresh(); });
};

// The bytes of a file of the game's, or null while there is none.
export const gameFile = (path) => (game && game.FS.analyzePath(path).exists ? game.FS.readFile(path) : null);

// A file of the game's, to the player's downloads.
export const download = (path, name) => {
  const bytes = gameFile(path);
  if (!bytes) {
    say(tr('Ladattavaa ei vielä ole.'));
    return;
  }
  const blob = new Blob([bytes], { type: 'application/octet-stream' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
};
document.getElementById('save-download').addEventListener('click', async () => {
  await readAfresh();
  download(SAVE, 'save1.tlk');
});

// Why the game's own reader does not take the bytes as its save: 0 when
// it does, -1 when they are no save of this game, else the damaged line.
const saveProblem = (bytes) => {
  const at = game._malloc(bytes.length + 1);
  game.HEAPU8.set(bytes, at);
  const problem = game._valtakoura_save_problem(at, bytes.length);
  game._free(at);
  return problem;
};

// A save from the desktop game or another browser: checked by the game's
// own reader, then put in place whole, the stored one untouched if not.
const loadSave = async (file) => {
  const kept = () => (game.FS.analyzePath(SAVE).exists
    ? tr('Tallennettu peli säilyy ennallaan.') : tr('Tallennettua peliä ei ole, eikä sitä tullut.'));
  // Refused by its size before it is read: a save is a few hundred bytes.
  if (file.size > LARGEST_SAVE) {
    say(`${tr('{file} on yli 64 KiB, liian suuri tämän pelin tallennukseksi.', { file: file.name })} ${kept()}`);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const problem = saveProblem(bytes);
  if (problem < 0) {
    say(`${tr('{file} ei ole tämän pelin tallennus.', { file: file.name })} ${kept()}`);
    return;
  }
  if (problem > 0) {
    say(`${tr('{file} on vioittunut rivillä {line}.', { file: file.name, line: problem })} ${kept()}`);
    return;
  }
  const before = gameFile(SAVE);
  try {
    game.FS.writeFile(`${SAVE}.upload`, bytes);
    game.FS.rename(`${SAVE}.upload`, SAVE);
  } catch {
    // The save folder is closed where the browser keeps nothing.
    say(tr('{file}: tämä selain ei säilytä tallennusta.', { file: file.name }));
    return;
  }
  if (await storeSave()) {
    // Refused (its reason is on the status line): the stored save stays the save.
    if (before) game.FS.writeFile(SAVE, before);
    else game.FS.unlink(SAVE);
    return;
  }
  say(tr('{file} on nyt tallennus: LATAA PELI lataa sen.', { file: file.name }));
};
document.getElementById('save-upload').addEventListener('change', (e) => {
  if (e.target.files[0] && game) loadSave(e.target.files[0]).finally(focusScreen);
  e.target.value = '';
});
