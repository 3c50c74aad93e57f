// Keeps one build's bundle whole, so that the game starts with the network
// gone or stalled, and a page never mixes two builds (new .js with old
// .wasm fails to start). Each build has a cache of its own, named by the
// bundle's hash: filled whole at install, from files checked against
// that hash, and switched at activate. The bundle is answered from it at
// once; anything else (a recording shared by ?replay=) is the network's.
// What only some players need (another language's words, the icons a
// browser asks for when it installs the page as an app) is the build's
// too, but kept once it is first asked for, not downloaded by everyone.
// A new build is a new sw.js, which the browser finds on a visit; it
// takes over once no page runs the old one, or when a page asks.
'use strict';

// The build writes its bundle here: each file's SHA-256 (files: kept at
// install; later: kept once asked for), and the id made of them.
const BUILD = /* @BUILD@ */ { id: 'unbuilt', files: {}, later: {} };
const PREFIX = 'valtakoura-';
const CACHE = `${PREFIX}${BUILD.id}`;

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
const urlOf = (name) => new URL(name, self.registration.scope).href;

// The bundle's name of a request, or null for anything else.
const bundleName = (request) => {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  return Object.hasOwn(BUILD.files, name) || Object.hasOwn(BUILD.later, name) ? name : null;
};

// A response whose body is the build's file of that hash, or null.
const checked = async (response, sha) => {
  if (!response.ok) return null;
  return hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())) === sha ? response : null;
};

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // The page that registered this worker has just loaded most of the
    // bundle: it is taken from the browser's HTTP cache as it is, without
    // asking the server again, where it is this build's (its hash tells).
    // Anything else is asked of the server itself, past the HTTP cache:
    // that may hold an older build for as long as it thinks it fresh, or
    // as long as the server's dates say so (a deploy that keeps older file
    // times, a rollback). The page is asked for as the browser loaded it,
    // by the folder's address. A file that is not this build's even so (a
    // deploy half way) fails the install: the build before stays, and a
    // later visit tries again.
    const fetchOf = async (name, sha, cache) => {
      const url = name === 'index.html' ? self.registration.scope : urlOf(name);
      const response = await fetch(new Request(url, { cache }));
      if (!response.ok) throw new Error(`${name}: ${response.status}`);
      return checked(response, sha);
    };
    const files = await Promise.all(Object.entries(BUILD.files).map(async ([name, sha]) => {
      const response = await fetchOf(name, sha, 'force-cache').catch(() => null) || await fetchOf(name, sha, 'reload');
      if (!response) throw new Error(`${name} is not of build ${BUILD.id}`);
      return [name, response];
    }));
    // Of the rest, what the page has loaded already (its language's
    // words), so that it plays offline as it did; nothing is downloaded.
    const loaded = await Promise.all(Object.entries(BUILD.later).map(async ([name, sha]) => {
      const response = await fetch(new Request(urlOf(name), { cache: 'only-if-cached', mode: 'same-origin' }))
        .then((r) => checked(r, sha)).catch(() => null);
      return response && [name, response];
    }));
    const cache = await caches.open(CACHE);
    try {
      await Promise.all([...files, ...loaded.filter(Boolean)].map(([name, response]) => cache.put(urlOf(name), response)));
    } catch (err) {
      await caches.delete(CACHE);
      throw err;
    }
  })());
});

// A page that has shown its player the new build's notice asks for it.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    // The builds before, and the one cache of the pages before them.
    for (const name of await caches.keys())
      if ((name.startsWith(PREFIX) && name !== CACHE) || name === 'valtakoura') await caches.delete(name);
  })());
});

self.addEventListener('fetch', (event) => {
  const name = bundleName(event.request);
  if (name === null) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(urlOf(name));
    if (kept) return kept;
    // Not yet asked for, or gone where the browser cleared the cache
    // under us.
    const response = await fetch(new Request(urlOf(name), { cache: 'reload' }));
    if (!Object.hasOwn(BUILD.later, name) || !response.ok) return response;
    // Kept only where it is this build's: a newer deploy's words or icon
    // would mix two builds.
    const ours = await checked(response, BUILD.later[name]);
    if (!ours) return new Response(null, { status: 409, statusText: 'not of this build' });
    await cache.put(urlOf(name), ours.clone());
    return ours;
  })());
});
