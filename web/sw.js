// Keeps the build for an offline start: every file of the site is cached at install,
// and served from the cache first. The version below is the build's content hash
// (written by web/stamp.cjs), so a new build replaces the old cache whole.
'use strict';
const VERSION = '@VERSION@';
const FILES = [@FILES@];
const CACHE = 'tolvane-' + VERSION;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('tolvane-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

const NAMES = new Set(FILES);

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  const scope = new URL(self.registration.scope);
  if (e.request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || './';
  // The page by either of its names, kept once as './'.
  const page = name === './' || name === 'index.html';
  // Anything else (a recording to replay) goes to the network untouched.
  if (!page && !NAMES.has(name)) return;
  // The page is asked for with its query (?seed=5); the cached copy has none.
  e.respondWith(caches.open(CACHE).then((c) => c.match(page ? './' : e.request, { ignoreSearch: page }))
    .then((hit) => hit || fetch(e.request)));
});
