// What the page's address may ask for: only what the README lists.
// Anything else (an old link's ?args=, a typing error) is left out, and
// the page says so.
const TAKEN = new Set(['lang', 'replay', 'speed', 'clock', 'nofoto', 'touch', 'still', 'nosw']);

export const params = new URLSearchParams(location.search);

// The names the address has that the page does not take, once each;
// they are gone from params, and from the address should the page
// change it (another language, a dropped recording).
export const refused = [...new Set([...params.keys()].filter((name) => !TAKEN.has(name)))];
for (const name of refused) params.delete(name);

// The fragment carries what is too large for a query, and never reaches a
// server: #replay=DATA, a whole recording (a game shared as a link).
export const fragment = new URLSearchParams(location.hash.slice(1));
