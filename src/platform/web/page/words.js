// The page's own words, from the same gettext catalogues as the game's:
// the Finnish is the key, and LANG.mo beside the page holds each other
// language. A language's catalogue is fetched only for its player; until
// then the page knows only its first words (its name, its offer), and
// where a text has no translation the Finnish shows.
import FIRST_WORDS from 'first-words';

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
const catalogues = new Map([[FINNISH, new Map()],
  ...Object.entries(FIRST_WORDS).map(([code, words]) => [code, new Map(Object.entries(words))])]);
let language = FINNISH;
const listeners = [];

// The languages there are catalogues for, Finnish first: a new po/xx.po
// reaches the page by the build alone.
export const languages = () => [...catalogues.keys()];

export const currentLanguage = () => language;

// A language's catalogue, fetched once: its bytes, for the game's data
// folder; its words are the page's from then on. Rejects when the server
// or the network gives none, or a damaged one.
const fetched = new Map();
export const fetchCatalogue = (code) => {
  if (!fetched.has(code)) {
    fetched.set(code, (async () => {
      const response = await fetch(`${code}.mo`);
      if (!response.ok) throw new Error(`${code}.mo: the server answered ${response.status}`);
      const bytes = new Uint8Array(await response.arrayBuffer());
      catalogues.set(code, readCatalogue(bytes));
      for (const show of listeners) show();
      return bytes;
    })());
  }
  return fetched.get(code);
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

// The text in the page's language, its {names} filled from values.
export const tr = (text, values = {}) => fill(lookUp(language, text, text), values);
// A text with a context (a word that means two things, a language's
// first words) in a language.
export const trcIn = (code, context, text) => lookUp(code, `${context}\u0004${text}`, text);

// Calls show now and whenever the words change.
export const showWords = (show) => {
  listeners.push(show);
  show();
};
