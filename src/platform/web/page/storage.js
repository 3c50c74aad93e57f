// The save folder's files in IndexedDB, laid out as Emscripten's IDBFS
// lays them out (database '/save', version 21, store 'FILE_DATA', one
// record { timestamp, mode, contents } per path), so that the saves
// earlier builds kept load. Written here rather than through IDBFS: its
// sync never answers when the browser aborts the transaction (a full
// quota aborts at the commit with no error event) or the open, it loses
// the errors' reasons, and it keeps using a connection the browser has
// closed (site data cleared during play).

const NAME = '/save';
const VERSION = 21;
const STORE = 'FILE_DATA';
// An open the browser has not answered by then never will, as far as the
// player is concerned.
const OPEN_LIMIT_MS = 4000;

// Why the storage cannot be used: kind 'absent' (no IndexedDB), 'silent'
// (the open never answered) or 'refused' (the browser said no; `cause`
// is its error).
export class StorageProblem extends Error {
  constructor(kind, cause) {
    super(`storage ${kind}${cause ? `: ${cause.name || cause}` : ''}`);
    this.kind = kind;
    this.cause = cause;
  }
}

let db = null;
let opening = null;

const open = () => new Promise((resolve, reject) => {
  if (!window.indexedDB) {
    reject(new StorageProblem('absent'));
    return;
  }
  let late = false;
  const timer = setTimeout(() => {
    late = true;
    reject(new StorageProblem('silent'));
  }, OPEN_LIMIT_MS);
  const refused = (err) => {
    clearTimeout(timer);
    reject(new StorageProblem('refused', err));
  };
  let request;
  try {
    request = indexedDB.open(NAME, VERSION);
  } catch (err) {
    refused(err);
    return;
  }
  request.onupgradeneeded = () => {
    const database = request.result;
    const store = database.objectStoreNames.contains(STORE)
      ? request.transaction.objectStore(STORE) : database.createObjectStore(STORE);
    if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
  };
  request.onerror = () => refused(request.error);
  request.onsuccess = () => {
    clearTimeout(timer);
    const opened = request.result;
    if (late) {
      opened.close();
      return;
    }
    // Closed by the browser (its site data cleared) or asked to make way
    // for another version: the next use opens it again.
    const forget = () => { if (db === opened) db = null; };
    opened.onclose = forget;
    opened.onversionchange = () => {
      opened.close();
      forget();
    };
    resolve(opened);
  };
});

const connection = () => {
  if (db) return Promise.resolve(db);
  opening ??= open().then((opened) => { db = opened; return opened; }).finally(() => { opening = null; });
  return opening;
};

// A transaction on the database, opened again once should the browser
// have closed it under us.
const transaction = async (mode) => {
  try {
    return (await connection()).transaction([STORE], mode);
  } catch (err) {
    if (err.name !== 'InvalidStateError') throw err;
    db = null;
    return (await connection()).transaction([STORE], mode);
  }
};

// Opens the database; a StorageProblem when it cannot be.
export const openStorage = async () => { await connection(); };

// Every stored file: Map(path -> { timestamp, mode, contents }).
export const readFiles = async () => {
  const t = await transaction('readonly');
  return new Promise((resolve, reject) => {
    const files = new Map();
    const request = t.objectStore(STORE).openCursor();
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return;
      files.set(cursor.key, cursor.value);
      cursor.continue();
    };
    t.oncomplete = () => resolve(files);
    t.onabort = () => reject(t.error || new DOMException('aborted', 'AbortError'));
  });
};

// Makes the stored files these (Map(path -> record)), in one transaction:
// afterwards the store holds the old files or the new ones, whole.
// Resolves once the browser has committed it; rejects with its error.
export const writeFiles = async (files) => {
  const t = await transaction('readwrite');
  return new Promise((resolve, reject) => {
    t.oncomplete = () => resolve();
    t.onabort = () => reject(t.error || new DOMException('aborted', 'AbortError'));
    try {
      const store = t.objectStore(STORE);
      for (const [path, record] of files) store.put(record, path);
      store.getAllKeys().onsuccess = (e) => {
        for (const key of e.target.result) if (!files.has(key)) store.delete(key);
      };
    } catch (err) {
      // An error half way: nothing is changed.
      t.onabort = () => reject(err);
      try { t.abort(); } catch { reject(err); }
    }
  });
};
