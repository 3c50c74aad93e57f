// The save: save1.tlk in the game's /save folder, kept in IndexedDB in the
// format of Emscripten's IDBFS; a save file loaded from the player's
// disk, and the downloads.
import { say } from './bar.js';
import { focusScreen } from './screen.js';
import { tr } from './words.js';

export const SAVE_DIR = '/save';
const SAVE = `${SAVE_DIR}/save1.tlk`;

let game = null;
let stored = 0;
let refusalSaid = false;

// Saves put into IndexedDB, for the tests.
export const storedCount = () => stored;

// Writes the files of the save directory into Emscripten's IDBFS
// database, in its own format, so that the mount at the start reads them
// back; IDBFS's own sync is not used for this, because it never answers
// when the browser aborts its transaction (a full quota aborts at the
// commit with no error event) and it loses the reason of the errors it
// does see. Resolves to null once the transaction has committed, else to
// the browser's error; an error half way aborts it, so nothing changes.
const keepSaveDirectory = () => new Promise((resolve) => {
  const db = game && game.IDBFS.dbs[SAVE_DIR];
  if (!db) return resolve(new Error('no IndexedDB'));
  let transaction = null;
  try {
    transaction = db.transaction([game.IDBFS.DB_STORE_NAME], 'readwrite');
    transaction.oncomplete = () => resolve(null);
    transaction.onabort = () => resolve(transaction.error || new DOMException('aborted', 'AbortError'));
    const store = transaction.objectStore(game.IDBFS.DB_STORE_NAME);
    const here = new Set();
    for (const name of game.FS.readdir(SAVE_DIR)) {
      const path = `${SAVE_DIR}/${name}`;
      const stat = game.FS.stat(path);
      // The game keeps only files there.
      if (!game.FS.isFile(stat.mode)) continue;
      here.add(path);
      store.put({ timestamp: stat.mtime, mode: stat.mode, contents: game.FS.readFile(path) }, path);
    }
    store.getAllKeys().onsuccess = (e) => {
      for (const key of e.target.result) if (!here.has(key)) store.delete(key);
    };
  } catch (err) {
    if (!transaction) return resolve(err);
    transaction.onabort = () => resolve(err);
    try { transaction.abort(); } catch { resolve(err); }
  }
});

// The save directory as it is now, into IndexedDB in one transaction:
// the stored save is the old one or the new one, whole. Resolves when
// the browser has it, to null, or to why it has not: { reason, quota }.
export const storeSave = async () => {
  const err = await keepSaveDirectory();
  if (!err) {
    stored++;
    // A refusal said before is over.
    if (refusalSaid) say('');
    refusalSaid = false;
    return null;
  }
  refusalSaid = true;
  const name = err.name || String(err);
  say(tr('Selain ei suostunut säilyttämään tallennusta ({name}).', { name }));
  return {
    // TRANSLATORS: shown on the game's screen, in its character set.
    reason: tr('Selain ei suostunut säilyttämään sitä ({name})', { name }),
    quota: name === 'QuotaExceededError',
  };
};

const storageRefused = (why) => {
  // The game then says that it cannot save, as on a full disk.
  game.FS.chmod(SAVE_DIR, 0o555);
  say(tr('Tämä selain ei säilytä tallennusta ({why}).', { why }));
};

// Reads the stored save into the game's /save before the game starts.
export const mountSaves = (running) => new Promise((resolve) => {
  game = running;
  game.FS.mkdir(SAVE_DIR);
  // Emscripten's IndexedDB file system ends the whole program where
  // there is no IndexedDB, instead of failing.
  if (!window.indexedDB) {
    storageRefused(tr('ei IndexedDB:tä'));
    resolve();
    return;
  }
  // With Asyncify every fsync of a file there would sync the whole
  // directory through IDBFS and wait for it, and wait for ever when the
  // browser aborts the transaction. The page keeps the directory itself
  // once a save is in place (keepSaveDirectory), in one transaction, so
  // IDBFS is left only to read it at the start.
  const readOnlyAtStart = {
    ...game.IDBFS,
    syncfs: (mount, populate, done) => (populate ? game.IDBFS.syncfs(mount, populate, done) : done(null)),
  };
  game.FS.mount(readOnlyAtStart, {}, SAVE_DIR);
  try {
    game.FS.syncfs(true, (err) => {
      if (err) storageRefused(err.message || String(err));
      resolve();
    });
  } catch (err) {
    storageRefused(err.message || String(err));
    resolve();
  }
});

// A file of the game's, to the player's downloads.
export const download = (path, name) => {
  if (!game || !game.FS.analyzePath(path).exists) {
    say(tr('Ladattavaa ei vielä ole.'));
    return;
  }
  const blob = new Blob([game.FS.readFile(path)], { type: 'application/octet-stream' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
};
document.getElementById('save-download').addEventListener('click', () => download(SAVE, 'save1.tlk'));

const checkSave = (bytes) => {
  const at = game._malloc(bytes.length + 1);
  game.HEAPU8.set(bytes, at);
  const problem = game.UTF8ToString(game._valtakoura_save_problem(at, bytes.length));
  game._free(at);
  return problem;
};

// A save from the desktop game or another browser: checked by the game's
// own reader, then put in place whole, the stored one untouched if not.
const loadSave = async (file) => {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const problem = checkSave(bytes);
  if (problem) {
    say(`${file.name}: ${problem}`);
    return;
  }
  const before = game.FS.analyzePath(SAVE).exists ? game.FS.readFile(SAVE) : null;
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
