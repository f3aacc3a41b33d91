// Offline support: every file of this version is cached at install; requests are answered from
// the cache first. A new deploy brings a new version name, installs its own cache and drops the
// old ones, so a returning player gets the new game on the next load.
const VERSION = '__VEX_VERSION__';
const CACHE = 'vexolune-' + VERSION;
const FILES = [/*__VEX_FILES__*/];
// A file under a content name (main.0123456789ab.js) cannot be stale: the copy the page has just
// loaded will do, so the first visit does not download it twice. The rest comes fresh.
const CONTENT_NAME = /\.[0-9a-f]{12}\.\w+$/;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) =>
        cache.addAll(FILES.map((f) => new Request(f, { cache: CONTENT_NAME.test(f) ? 'default' : 'reload' }))),
      )
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) =>
        Promise.all(keys.filter((k) => k.startsWith('vexolune-') && k !== CACHE).map((k) => caches.delete(k))),
      )
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET') return;
  const url = new URL(req.url);
  if (url.origin !== self.location.origin) return;
  // Advertisements come fresh from the server or not at all: offline, their load fails plainly.
  if (url.pathname.includes('/ads/')) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      // The page itself is looked up without its query (?seats=2 and the like).
      const hit = await cache.match(req, {
        ignoreSearch: url.pathname.endsWith('/') || url.pathname.endsWith('/index.html'),
      });
      if (hit) return hit;
      try {
        return await fetch(req);
      } catch (err) {
        if (req.mode === 'navigate') {
          const page = await cache.match('./');
          if (page) return page;
        }
        throw err;
      }
    })(),
  );
});
