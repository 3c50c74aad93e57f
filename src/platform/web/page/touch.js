// On a touch screen: keys under the screen (beside it held sideways), the
// letters the screen offers as answers, and a field for typed answers.
import { push } from './keys.js';
import { onShown } from './screen.js';

const touch = document.getElementById('touch');
const letters = document.getElementById('letters');

// screenText: the game's screen as text, read for the letters it offers.
export const startTouch = (wanted, screenText) => {
  if (!wanted && !matchMedia('(pointer: coarse)').matches) return;
  touch.hidden = false;
  document.body.classList.add('touch');

  touch.addEventListener('click', (e) => {
    const button = e.target.closest('button[data-key]');
    if (button) push(button.dataset.key);
  });
  document.getElementById('typed').addEventListener('submit', (e) => {
    e.preventDefault();
    const answer = document.getElementById('answer');
    for (const ch of answer.value) push(ch);
    push('Enter');
    answer.value = '';
  });

  // The letters the screen offers as answers, like (k/e), a moment after
  // it is drawn.
  let offered = '';
  let due = false;
  const offer = () => {
    due = false;
    const found = new Set();
    for (const m of screenText().matchAll(/\((\p{L}(?:\/\p{L})+)\)/gu)) for (const ch of m[1].split('/')) found.add(ch);
    const now = [...found].join('');
    if (now === offered) return;
    offered = now;
    letters.replaceChildren(...[...found].map((ch) => {
      const b = document.createElement('button');
      b.dataset.key = ch;
      b.textContent = ch.toUpperCase();
      return b;
    }));
  };
  onShown(() => {
    if (due) return;
    due = true;
    setTimeout(offer, 0);
  });
};
