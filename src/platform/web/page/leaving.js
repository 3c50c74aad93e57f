// Whether leaving the page would lose a game: one on which the game has
// taken a key since its last save and that has not ended. Leaving such a
// page asks first, whether by the page's own doing (another language, a
// dropped recording, a new build) or the browser's (close, reload).

let played = false;
let over = false;
let agreed = false;

export const keyTaken = () => { played = true; };
export const gameSaved = () => { played = false; };
export const gameOver = () => { over = true; };
export const newGame = () => {
  played = false;
  over = false;
};

const unsaved = () => played && !over;

// Whether the player lets the page go: asked with the question where a
// game would be lost.
export const mayLeave = (question) => !unsaved() || window.confirm(question);

// Leaves the page by go(), which the player has agreed to: the browser
// does not ask again.
export const leave = (go) => {
  agreed = true;
  go();
};

window.addEventListener('beforeunload', (e) => {
  if (!unsaved() || agreed) return;
  e.preventDefault();
  // Older browsers ask only when this is set.
  e.returnValue = '';
});
