// What the page's address asks for.
export const params = new URLSearchParams(location.search);

// The fragment carries what is too large for a query, and never reaches a
// server: #replay=DATA, a whole recording (a game shared as a link).
export const fragment = new URLSearchParams(location.hash.slice(1));
