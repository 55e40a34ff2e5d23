// The game's service worker: keeps every file of one version of the game so that it starts
// offline, and serves the page and its files from that copy.
//
// A new version (this file changed: the build writes its version and file list below) is
// fetched and kept beside the old one while a game runs, and the running game is left alone.
// The next start gets the new version's page whichever worker answers it: the old worker, as
// long as it is still the active one, serves the page of the version waiting behind it. So the
// update does not hang on when the browser lets the new worker take over (Chromium holds that
// back while the old worker still has work, for instance from a page still being torn down).
// A page of the new version then asks its worker to take over; a game of the old version
// still running elsewhere loses nothing by it, since it holds all its files from its start.
const VERSION = '__VERSION__';
const FILES = __FILES__;
const PREFIX = 'beamgame-';
const CACHE = PREFIX + VERSION;
// Which version finished installing last: read by the worker still active to find the page
// of the version waiting behind it.
const STATE = PREFIX + 'state';
const INSTALLED = 'installed';
const PAGE = 'index.html';

self.addEventListener('install', (event) => {
  // The files were just downloaded by the page: with long-lived HTTP caching these come from
  // the browser's cache, not the network. The version is named only once all of them are in.
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll([PAGE, ...FILES]))
      .then(() => caches.open(STATE))
      .then((state) => state.put(INSTALLED, new Response(VERSION))),
  );
});

self.addEventListener('message', (event) => {
  // A page of this version asks, as it starts; a page built before versions were named asks
  // with the bare word, and reloads once this worker has taken over.
  const data = event.data;
  if ((data && data.activate === VERSION) || data === 'activate') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) =>
        Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE && k !== STATE).map((k) => caches.delete(k))),
      )
      .then(() => self.clients.claim()),
  );
});

// The cache of a newer version installed and waiting behind this one, if there is one.
async function waitingCache() {
  if (!self.registration.waiting) return null;
  const hit = await caches.match(INSTALLED, { cacheName: STATE });
  const version = hit ? await hit.text() : null;
  if (!version || version === VERSION) return null;
  const name = PREFIX + version;
  return (await caches.has(name)) ? name : null;
}

async function answer(request) {
  const navigate = request.mode === 'navigate';
  // Every address of the page (with any query) is the page of the newest version kept. The
  // other files have hashed names, which no two versions share, or are the same in both
  // (icons): the newer copy is looked at first.
  const key = navigate ? PAGE : request;
  const names = [await waitingCache(), CACHE].filter(Boolean);
  for (const cacheName of names) {
    const hit = await caches.match(key, { cacheName, ignoreSearch: navigate });
    if (hit) return hit;
  }
  return fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(answer(request));
});
