// Keeps the whole bundle so that the game starts with the network gone.
// The network comes first, so that a new build is seen on the next visit;
// the cache answers only when the network does not.
'use strict';

const CACHE = 'valtakoura';
const BUNDLE = [
  './', 'index.html', 'page.css', 'manifest.webmanifest', 'valtakoura.js', 'valtakoura.wasm', 'valtakoura.data',
  'valtakoura-48.png', 'valtakoura-256.png',
  'main.js', 'address.js', 'bar.js', 'keys.js', 'replay.js', 'saves.js', 'screen.js', 'service_worker.js', 'sound.js',
  'touch.js', 'words.js', 'reader.js', 'link.js',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(BUNDLE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => { event.waitUntil(self.clients.claim()); });

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      // A recording shared by ?replay= is not part of the bundle.
      if (response.ok && isBundle(request.url)) await cache.put(stripQuery(request.url), response.clone());
      return response;
    } catch (offline) {
      const kept = await cache.match(stripQuery(request.url));
      if (kept) return kept;
      throw offline;
    }
  })());
});

const stripQuery = (url) => {
  const u = new URL(url);
  u.search = '';
  u.hash = '';
  return u.href;
};

const isBundle = (url) => {
  const path = new URL(url).pathname;
  const scope = new URL(self.registration.scope).pathname;
  const name = path.startsWith(scope) ? path.slice(scope.length) : null;
  return name !== null && (name === '' || BUNDLE.includes(name));
};
