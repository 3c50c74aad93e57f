// The game for screen readers: the screen's 25 lines as text in the page,
// the highlighted row of a menu marked as the current item, and what
// changed since the player last heard said through a polite live region,
// in the game's language. The game's host tells it of the screen where
// the screen stands still (readScreen), and nothing here wakes the page.
import { canvas } from './screen.js';

const ROWS = 25;

// The screen takes its keys as an application does: a screen reader
// passes them on instead of reading the page with them.
canvas.setAttribute('role', 'application');

const layer = document.createElement('div');
layer.id = 'screen-text';
layer.className = 'unseen';
const rows = Array.from({ length: ROWS }, () => layer.appendChild(document.createElement('div')));
const said = document.createElement('div');
said.id = 'said';
said.className = 'unseen';
said.setAttribute('aria-live', 'polite');
// Present from the start: a live region added with its words says nothing.
canvas.after(layer, said);

export const gameLanguage = (code) => {
  layer.lang = code;
  said.lang = code;
};

// Box drawing, blocks and shades (the title's banner, frames, bars) would
// be read out one by one by their names: they are left unsaid.
const DRAWING = /[\u2500-\u259f]+/g;
const spoken = (text) => text.replace(DRAWING, ' ').replace(/\s+/g, ' ').trim();

// One code point a cell.
const cells = (line, from, to) => [...line].slice(from, to).join('');

let shownLines = Array(ROWS).fill('');
let shownCurrent = null;

const showRow = (element, line, current) => {
  if (!current) {
    element.textContent = line;
    return;
  }
  const at = current.column - 1;
  const item = document.createElement('span');
  item.setAttribute('aria-current', 'true');
  item.textContent = cells(line, at, at + current.width).trim();
  element.replaceChildren(cells(line, 0, at), item, cells(line, at + current.width));
};

const sameCurrent = (a, b) => (a === null ? b === null
  : b !== null && a.row === b.row && a.column === b.column && a.width === b.width && a.text === b.text);

// What to say of the new screen: the lines that changed, each on its own,
// so that a report is heard line by line; of a line typed into, only what
// was typed; and first the highlighted row, where the highlight moved.
const news = (before, after, current, currentBefore) => {
  const changed = [];
  for (let i = 0; i < ROWS; i++) if (after[i] !== before[i]) changed.push(i);
  let words;
  if (changed.length === 1 && before[changed[0]] !== '' && after[changed[0]].startsWith(before[changed[0]])) {
    words = [after[changed[0]].slice(before[changed[0]].length)];
  } else {
    words = changed.map((i) => after[i]);
  }
  if (current && !sameCurrent(current, currentBefore)) words.unshift(current.text);
  return words.map(spoken).filter(Boolean);
};

// The screen as 25 lines of text, with the cells of the highlighted menu
// row (width 0: none).
export const readScreen = ({
  text, row, column, width,
}) => {
  const lines = text.split('\n').slice(0, ROWS).map((line) => line.trimEnd());
  while (lines.length < ROWS) lines.push('');
  const current = width > 0 && row >= 1 && row <= ROWS
    ? { row, column, width, text: cells(lines[row - 1], column - 1, column - 1 + width).trim() }
    : null;
  for (let i = 0; i < ROWS; i++) {
    const here = current && current.row === i + 1 ? current : null;
    const before = shownCurrent && shownCurrent.row === i + 1 ? shownCurrent : null;
    if (lines[i] !== shownLines[i] || !sameCurrent(here, before)) showRow(rows[i], lines[i], here);
  }
  const words = news(shownLines, lines, current, shownCurrent);
  shownLines = lines;
  shownCurrent = current;
  if (!words.length) return;
  said.replaceChildren(...words.map((line) => {
    const element = document.createElement('div');
    element.textContent = line;
    return element;
  }));
};
