// Touch: keys under the screen (beside it held sideways), the letters the
// screen takes and the digits of a typed number as the game offers them,
// a key that opens the phone's own keyboard, taps on the screen's menu
// rows, and held sideways the bar behind a menu button.
import {
  keyDown, push, queue, takenCount,
} from './keys.js';
import { canvas, cellAt, focusScreen } from './screen.js';
import { showWords, tr } from './words.js';

const touch = document.getElementById('touch');
const offered = document.getElementById('offered');
const typing = document.getElementById('typing');
const keyboard = document.getElementById('keyboard');
const bar = document.getElementById('bar');
const menuButton = document.getElementById('menu');

const DIGITS = '1234567890';

// What the game said its coming key wait takes (see core/key_offer.h),
// and how many keys it had taken then.
let offer = { letters: '', number: false, menus: [], anyKey: false };
let offeredAt = -1;

const key = (value, text, kind = '') => {
  const b = document.createElement('button');
  b.dataset.key = value;
  b.textContent = text;
  b.className = kind;
  return b;
};

const showOffered = () => {
  const keys = [...offer.letters].map((ch) => key(ch, ch.toUpperCase()));
  if (offer.number) keys.push(...[...DIGITS].map((d) => key(d, d, 'digit')));
  offered.replaceChildren(...keys);
};

// Told at each wait for a key (main.js keyWait).
export const offerKeys = (next) => {
  const changed = next.letters !== offer.letters || next.number !== offer.number;
  offer = next;
  offeredAt = takenCount();
  if (!changed || touch.hidden) return;
  showOffered();
  // The phone's keyboard shows its digits for a number (once opened again).
  typing.inputMode = offer.number ? 'numeric' : 'text';
};

// Held sideways the bar opens over the screen from the menu button.
const openBar = (open) => {
  bar.classList.toggle('open', open);
  menuButton.setAttribute('aria-expanded', String(open));
};

// A tap on a menu row moves the highlight there with the menu's own
// arrows, as a player would, and presses Enter where that chooses the
// row: the game's keys alone, so a recording replays it. Where any key
// goes on (a picture, a message), a tap anywhere on the screen is Enter.
// Only while the offer is the game's present one: with keys still
// waiting, or one taken since, the screen may change under the finger.
const tapAt = (x, y) => {
  if (queue.length || takenCount() !== offeredAt) return;
  if (offer.anyKey) {
    push('Enter');
    return;
  }
  const cell = cellAt(x, y);
  if (!cell) return;
  const menu = offer.menus.find((m) => cell.row >= m.firstRow && cell.row < m.firstRow + m.count &&
    cell.column >= m.column && cell.column < m.column + m.width);
  if (!menu) return;
  const steps = cell.row - menu.firstRow + 1 - menu.chosen;
  const [back, on] = menu.sideways ? ['ArrowLeft', 'ArrowRight'] : ['ArrowUp', 'ArrowDown'];
  for (let i = 0; i < Math.abs(steps); i++) push(steps < 0 ? back : on);
  if (menu.enter) push('Enter');
};

// A finger, or a pen, that lifts where it landed; a mouse's click only
// gives the screen the keys.
let down = null;
canvas.addEventListener('pointerdown', (e) => {
  down = e.pointerType === 'mouse' ? null : { id: e.pointerId, x: e.clientX, y: e.clientY };
  // A touch beside the open bar only closes it.
  if (bar.classList.contains('open')) {
    openBar(false);
    down = null;
  }
});
canvas.addEventListener('pointerup', (e) => {
  const landed = down;
  down = null;
  if (landed && e.pointerId === landed.id && Math.hypot(e.clientX - landed.x, e.clientY - landed.y) < 10)
    tapAt(landed.x, landed.y);
});
canvas.addEventListener('pointercancel', () => { down = null; });

// The phone's keyboard types into a field kept holding one blank: each
// character typed there is the game's key, as a hardware keyboard's,
// and a blank deleted is Backspace. A keyboard that names its keys (a
// hardware one, or the phone's Enter) is read as the screen reads it; a
// phone's that does not (Android's letters are "Unidentified") is read
// from what it typed. The key last named is not taken twice, should the
// field have typed it as well.
const BLANK = ' ';
let named = null;
const takeTyped = () => {
  const value = typing.value;
  const text = value.startsWith(BLANK) ? value.slice(BLANK.length) : value;
  typing.value = BLANK;
  const key = value.length < BLANK.length ? 'Backspace' : text;
  const again = key === named;
  named = null;
  if (again) return;
  if (key === 'Backspace') push(key);
  else for (const ch of text) push(ch);
};
typing.value = BLANK;
typing.addEventListener('keydown', (e) => {
  named = e.key;
  keyDown(e);
});
typing.addEventListener('input', (e) => { if (!e.isComposing) takeTyped(); });
typing.addEventListener('compositionend', takeTyped);
typing.addEventListener('focus', () => keyboard.setAttribute('aria-pressed', 'true'));
typing.addEventListener('blur', () => keyboard.setAttribute('aria-pressed', 'false'));

const labels = () => [
  ['[data-key="ArrowUp"]', tr('Ylös')],
  ['[data-key="ArrowDown"]', tr('Alas')],
  ['[data-key="ArrowLeft"]', tr('Vasemmalle')],
  ['[data-key="ArrowRight"]', tr('Oikealle')],
  ['[data-key="Backspace"]', tr('Askelpalautin')],
  // TRANSLATORS: the key that opens the phone's own keyboard.
  ['#keyboard', tr('Näppäimistö')],
  ['#menu', tr('Valikko')],
];

export const startTouch = (wanted) => {
  if (!wanted && !matchMedia('(pointer: coarse)').matches) return;
  touch.hidden = false;
  document.body.classList.add('touch');
  showOffered();
  showWords(() => {
    for (const [selector, text] of labels()) touch.querySelector(selector).setAttribute('aria-label', text);
  });

  // The keys leave the focus where it is: on the screen, or in the field
  // the phone's keyboard types into.
  touch.addEventListener('mousedown', (e) => { if (e.target.closest('button')) e.preventDefault(); });
  touch.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (!button) return;
    if (button.dataset.key) push(button.dataset.key);
    else if (button === keyboard) {
      if (document.activeElement === typing) focusScreen();
      else typing.focus();
    } else if (button === menuButton) {
      openBar(!bar.classList.contains('open'));
    }
  });
  bar.addEventListener('click', (e) => { if (e.target.closest('button')) openBar(false); });
  bar.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !bar.classList.contains('open')) return;
    openBar(false);
    menuButton.focus();
  });
};
