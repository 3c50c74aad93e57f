// The bar under the screen, its words, and the status line where the page
// says what happened.
import { focusScreen } from './screen.js';
import {
  currentLanguage, languages, showWords, tr, trIn, trcIn,
} from './words.js';

const status = document.getElementById('status');
const bar = document.getElementById('bar');
const select = document.getElementById('language');
const hint = document.getElementById('hint');

export const say = (text) => { status.textContent = text; };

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
// choose(code) is called when the player picks another.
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
  select.addEventListener('change', () => choose(select.value));
};

// For a Finnish page in a browser that prefers another language: a link
// to the game in that one, said in it (or in English).
export const offerTranslation = () => {
  if (currentLanguage() !== 'fi' || /^fi\b/i.test(navigator.language || '')) return;
  const known = languages();
  const wanted = (navigator.languages || [navigator.language]).map((tag) => tag.split('-')[0].toLowerCase());
  const code = wanted.find((c) => c !== 'fi' && known.includes(c)) || (known.includes('en') ? 'en' : null);
  if (!code) return;
  const link = document.createElement('a');
  link.href = `?lang=${encodeURIComponent(code)}`;
  link.lang = code;
  // TRANSLATORS: the link to the game in this language.
  link.textContent = trIn(code, 'pelaa suomeksi');
  const text = document.createElement('span');
  text.lang = code;
  text.textContent = `${trIn(code, 'Tämä peli on suomeksi;')} `;
  hint.replaceChildren(text, link, '.');
  hint.hidden = false;
};

// The bar shows once its words are known.
export const showBar = () => { bar.classList.remove('unlabelled'); };
