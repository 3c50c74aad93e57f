// The bar under the screen, its words, and the status line where the page
// says what happened.
import { gamesKey, keyDown } from './keys.js';
import { focusScreen } from './screen.js';
import {
  currentLanguage, languages, showWords, tr, trcIn,
} from './words.js';

const status = document.getElementById('status');
const bar = document.getElementById('bar');
const select = document.getElementById('language');
const hint = document.getElementById('hint');

export const say = (text) => { status.textContent = text; };
// Said after what is said already (the start-up's several words).
export const sayAlso = (text) => { say(status.textContent ? `${status.textContent} ${text}` : text); };

const labels = () => [
  ['fullscreen', tr('Koko näyttö')],
  ['save-download', tr('Lataa tallennus')],
  ['save-upload-label', tr('Avaa tallennus')],
  ['recording-download', tr('Lataa nauhoitus')],
];
showWords(() => {
  for (const [id, text] of labels()) document.getElementById(id).textContent = text;
  // TRANSLATORS: the language list's name for screen readers.
  select.setAttribute('aria-label', tr('kieli'));
});

// The file input is hidden: its button is in the Tab order like the rest.
document.getElementById('save-upload-label').addEventListener('click', () => document.getElementById('save-upload').click());

// The keys go back to the game after a button.
bar.addEventListener('click', (e) => {
  if (e.target.closest('button')) focusScreen();
});

// The list of languages: one for each catalogue, by its own name.
// choose(code) is called when the player picks another; the list shows
// the page's language until the page changes.
export const offerLanguages = (choose) => {
  select.replaceChildren(...languages().map((code) => {
    const option = document.createElement('option');
    option.value = code;
    option.lang = code;
    // TRANSLATORS: this language's name in itself.
    option.textContent = trcIn(code, 'language name', 'suomi');
    return option;
  }));
  select.value = currentLanguage();
  select.addEventListener('change', () => {
    const code = select.value;
    select.value = currentLanguage();
    focusScreen();
    choose(code);
  });
  // Once closed the list would take arrows and letters as its own and
  // change the language at once: they are the game's keys, and give the
  // screen its focus back. Space, Alt with an arrow and F4 open the list;
  // Tab, Shift and the other keys the game never reads stay the browser's.
  select.addEventListener('keydown', (e) => {
    if (e.key === ' ' || !gamesKey(e)) return;
    e.preventDefault();
    focusScreen();
    keyDown(e);
  });
};

const HINT_DISMISSED = 'valtakoura-hint-dismissed';

// For a Finnish page in a browser that prefers another language: a link
// to the game in that one, said in it (or in English). Not for a player
// who chose Finnish, nor once put away.
export const offerTranslation = (finnishChosen) => {
  if (currentLanguage() !== 'fi' || /^fi\b/i.test(navigator.language || '') || finnishChosen) return;
  try {
    if (localStorage.getItem(HINT_DISMISSED)) return;
  } catch { /* offered */ }
  const known = languages();
  const wanted = (navigator.languages || [navigator.language]).map((tag) => tag.split('-')[0].toLowerCase());
  const code = wanted.find((c) => c !== 'fi' && known.includes(c)) || (known.includes('en') ? 'en' : null);
  if (!code) return;
  const link = document.createElement('a');
  link.href = `?lang=${encodeURIComponent(code)}`;
  link.lang = code;
  // TRANSLATORS: the link to the game in this language.
  link.textContent = trcIn(code, 'language offer', 'pelaa suomeksi');
  const text = document.createElement('span');
  text.lang = code;
  text.textContent = `${trcIn(code, 'language offer', 'Tämä peli on suomeksi;')} `;
  const dismiss = document.createElement('button');
  dismiss.id = 'hint-dismiss';
  dismiss.lang = code;
  dismiss.textContent = '\u00d7';
  // TRANSLATORS: the button that puts away the offer of another language.
  dismiss.setAttribute('aria-label', trcIn(code, 'language offer', 'Piilota'));
  dismiss.addEventListener('click', () => {
    try { localStorage.setItem(HINT_DISMISSED, '1'); } catch { /* not kept */ }
    hint.hidden = true;
    focusScreen();
  });
  hint.replaceChildren(text, link, '. ', dismiss);
  hint.hidden = false;
};

// A quiet notice with one thing to do about it.
export const notify = (text, label, act) => {
  document.getElementById('notice-text').textContent = text;
  const button = document.getElementById('notice-button');
  button.textContent = label;
  button.onclick = act;
  document.getElementById('notice').hidden = false;
};

// The bar shows once its words are known.
export const showBar = () => { bar.classList.remove('unlabelled'); };
