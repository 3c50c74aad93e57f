// What the page's address asks for.
export const params = new URLSearchParams(location.search);
