// The game's service worker: keeps every file of one version of the game so that it starts
// offline, and serves the page and its files from that copy.
//
// A new version (this file changed: the build writes its version and file list below) is
// fetched and kept beside the old one while a game runs; it takes over when no page of the
// old one is left, or when a page starting up asks for it before loading anything
// (index.html does), so a running game never has its files changed under it.
const VERSION = '__VERSION__';
const FILES = __FILES__;
const CACHE = 'beamgame-' + VERSION;
const PAGE = 'index.html';

self.addEventListener('install', (event) => {
  // The files were just downloaded by the page: with long-lived HTTP caching these come from
  // the browser's cache, not the network.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll([PAGE, ...FILES])));
});

self.addEventListener('message', (event) => {
  if (event.data === 'activate') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('beamgame-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // Every address of the page (with any query) is the page of this version.
  const key = request.mode === 'navigate' ? PAGE : request;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(key, { ignoreSearch: request.mode === 'navigate' }).then((hit) => hit || fetch(request)),
    ),
  );
});
