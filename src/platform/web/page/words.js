// The page's own words, from the same gettext catalogues as the game's:
// the Finnish is the key, and LANG.mo in the game's data folder holds
// each other language. Until the catalogues are read, and where a text
// has no translation, the Finnish shows.

// A compiled catalogue as a Map from the key (a context, byte 4, the
// Finnish) to its translation. Read here rather than by a library: the
// page has no bundler, and the format is two tables of lengths and
// offsets. A damaged catalogue throws.
export const readCatalogue = (bytes) => {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const little = view.getUint32(0, true) === 0x950412de;
  if (!little && view.getUint32(0, false) !== 0x950412de) throw new Error('not a catalogue');
  const word = (at) => view.getUint32(at, little);
  const decoder = new TextDecoder('utf-8', { fatal: true });
  const text = (table, i) => {
    const length = word(table + 8 * i);
    const at = word(table + 8 * i + 4);
    if (at + length > bytes.length) throw new Error('a text past the end');
    return decoder.decode(bytes.subarray(at, at + length));
  };
  const count = word(8);
  const originals = word(12);
  const translations = word(16);
  const map = new Map();
  for (let i = 0; i < count; i++) map.set(text(originals, i), text(translations, i));
  return map;
};

const FINNISH = 'fi';
// code -> Map; Finnish needs none.
const catalogues = new Map([[FINNISH, new Map()]]);
let language = FINNISH;
const listeners = [];

// The languages there are catalogues for, Finnish first: a new po/xx.po
// reaches the page by the build alone.
export const languages = () => [...catalogues.keys()];

export const currentLanguage = () => language;

// Reads every catalogue in the game's data folder.
export const readCatalogues = (FS, dir) => {
  for (const name of FS.readdir(dir).sort()) {
    // The game's own rule for a language code.
    const m = /^([A-Za-z0-9_-]{1,16})\.mo$/.exec(name);
    if (!m || m[1] === FINNISH) continue;
    try {
      catalogues.set(m[1], readCatalogue(FS.readFile(`${dir}/${name}`)));
    } catch (err) {
      console.error(`${dir}/${name}: ${err.message}`);
    }
  }
  for (const show of listeners) show();
};

// The words change to this language's (Finnish where it has none).
export const useLanguage = (code) => {
  language = code;
  for (const show of listeners) show();
};

const fill = (text, values) => text.replace(/\{(\w+)\}/g, (all, name) => (Object.hasOwn(values, name) ? String(values[name]) : all));

const lookUp = (code, key, fallback) => {
  const translated = catalogues.get(code)?.get(key);
  return translated || fallback;
};

// The marked texts are read by po/extract.sh through xgettext, whose
// JavaScript reader takes `a << b` for the start of XML and then misses
// texts: the page writes no shifts.

// The text in a language, its {names} filled from values.
export const trIn = (code, text, values = {}) => fill(lookUp(code, text, text), values);
// The same with a context, for a word that means two things.
export const trcIn = (code, context, text) => lookUp(code, `${context}\u0004${text}`, text);
// In the page's language.
export const tr = (text, values = {}) => trIn(language, text, values);

// Calls show now and whenever the words change.
export const showWords = (show) => {
  listeners.push(show);
  show();
};
